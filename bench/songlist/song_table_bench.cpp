// The columns view of a big list, through the engine on the headless screen: no tool
// does this work, so it prints figures of its own.
//
// (a) Opening a list of N songs (default 100,000) whose every song the tag cache knows:
//     the time until the table is set and the first screen of cells (40 rows of every
//     column) is made, once with the cache's load (the first list of a run) and once
//     with the cache loaded (goal: under 1 s).
// (b) A search typed letter by letter over the same list, a two-word query, then
//     deleted letter by letter: each keystroke's filter and first screen, median and
//     worst (goal: well under 100 ms).
//
// (c) A fill's update of the rows while they are sorted and filtered (goal: well under
//     100 ms, as four come a second), and a header click's sort of every row.
//
// Each check of the work (rows shown, cells, matches counted apart) exits 1 on failure.
//
//   sonivar_bench_song_table [songs, default 100000] [rounds, default 5]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/run_tool.h"
#include "bench/timing.h"
#include "core/player_state.h"
#include "engine/library_view.h"
#include "engine/list_commands.h"
#include "engine/list_views.h"
#include "engine/song_tags.h"
#include "engine/startup.h"
#include "platform/app_paths.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/loudness_cache.h"
#include "settings/settings_record.h"
#include "songlist/song_columns.h"
#include "songlist/song_table.h"
#include "songlist/tag_cache.h"
#include "support/headless_access.h"

namespace {

namespace fs = std::filesystem;
constexpr int kScreenRows = 40;

const char* const kWords[] = {
    "heima", "glósóli", "love", "night", "river", "stone", "light", "shadow", "ocean",
    "winter", "summer", "fire", "rain", "dream", "heart", "road", "home", "sky",
    "blue", "golden", "silver", "morning", "evening", "city", "garden", "storm", "moon",
    "sun", "wild", "quiet", "echo", "mirror", "paper", "glass", "iron", "velvet", "café",
    "été", "straße", "über"};
const char* const kArtists[] = {
    "Sigur Rós", "Beyoncé", "Zoë Keating", "Émilie Simon", "Ólafur Arnalds", "Björk",
    "Motörhead", "Mötley Crüe", "Sinéad O'Connor", "Hüsker Dü", "The Beatles", "Radiohead",
    "Portishead", "Massive Attack", "Nina Simone", "Miles Davis", "John Coltrane", "Bach",
    "Chopin", "Dvořák", "Ravel", "Satie", "Debussy", "Arvo Pärt", "Jóhann Jóhannsson"};
constexpr std::size_t kWordCount = std::size(kWords);
constexpr std::size_t kArtistCount = std::size(kArtists);

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TagEntry EntryOf(int i, int64_t size, int64_t mtime) {
  const std::size_t n = static_cast<std::size_t>(i);
  TagEntry e;
  e.size = size;
  e.mtime = mtime;
  e.lengthms = 60000 + (i % 400) * 1000;
  e.track = static_cast<unsigned>(i % 20 + 1);
  e.format = "wav";
  e.title = std::string(kWords[n % kWordCount]) + " " + kWords[n / kWordCount % kWordCount] +
            " " + std::to_string(i);
  e.artist = kArtists[n % kArtistCount];
  e.album = std::string("Album ") + std::to_string(i % 500) + " " + kWords[n / 7 % kWordCount];
  return e;
}

// The first screen of the table: every cell of its first rows; false when the table is
// not there or a cell is missing.
bool FirstScreen(int columns) {
  const int rows = std::min(kScreenRows, headless::TableRowCount(WINDOWLIST, ID_LISTCTRL));
  std::size_t bytes = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) bytes += headless::TableCell(WINDOWLIST, ID_LISTCTRL, r, c).size();
  return rows == 0 || bytes > 0;
}

void Print(const char* what, const std::vector<double>& seconds, const char* goal) {
  const bench::Spread s = bench::SpreadOf(seconds);
  std::printf("  %-44s median %8.2f ms, worst %8.2f ms, best %8.2f ms (goal %s)\n", what,
              s.median * 1e3, s.max * 1e3, s.min * 1e3, goal);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = bench::ArgOr(argc, argv, 1, 100000);
  const int rounds = bench::ArgOr(argc, argv, 2, 5);
  std::string home;
  if (!bench::MakeHome("sv-songtable-bench", &home)) return 1;

  // The songs: hard links of a few small files (a file takes some 65,000 links), each
  // a path of its own.
  constexpr int kBases = 4;
  fs::create_directories(home + "/Music");
  std::vector<std::string> bases;
  for (int b = 0; b < kBases; ++b) {
    bases.push_back(home + "/base" + std::to_string(b) + ".wav");
    std::ofstream(bases.back()).put('\0');
  }
  const std::string list = home + "/big.svf";
  std::vector<std::string> songs;
  {
    std::ofstream out(list);
    for (int i = 0; i < count; ++i) {
      songs.push_back(home + "/Music/" + std::to_string(i) + " song.wav");
      fs::create_hard_link(bases[static_cast<std::size_t>(i % kBases)], songs.back());
      out << songs.back() << "\n";
    }
  }
  static char prog[] = "sonivar";
  static char* args[] = {prog, nullptr};
  g_argc = 1;
  g_argv = args;
  if (OnInit_() != 1) {
    std::fprintf(stderr, "sonivar_bench_song_table: the program did not start\n");
    return 1;
  }
  std::vector<std::pair<int64_t, int64_t>> stamps(kBases);
  for (int b = 0; b < kBases; ++b)
    if (!LoudnessFileStamp(bases[static_cast<std::size_t>(b)].c_str(), &stamps[static_cast<std::size_t>(b)].first,
                           &stamps[static_cast<std::size_t>(b)].second))
      return 1;
  {
    TagCache cache(TagCachePath());
    for (int i = 0; i < count; ++i) {
      const auto& [size, mtime] = stamps[static_cast<std::size_t>(i % kBases)];
      cache.Store(songs[static_cast<std::size_t>(i)], EntryOf(i, size, mtime));
    }
    if (cache.Save() != 0) return 1;
  }
  if (ChangeSongList(list.c_str()) != 0 || g_nsongs != count) {
    std::fprintf(stderr, "sonivar_bench_song_table: the list did not open\n");
    return 1;
  }
  g_sets.listflags = kListWindowShown | kListViewSongList;
  if (!WindowExists(WINDOWLIST) && ListWindowMake() != 0) return 1;

  // (a) Opening the list.
  std::vector<double> withload, loaded;
  for (int round = 0; round <= rounds; ++round) {
    for (bool reload : {true, false}) {
      LibraryListChanged();
      if (reload) ResetSongTagsForTest();
      const auto start = std::chrono::steady_clock::now();
      ShowView();
      const int shown = headless::TableRowCount(WINDOWLIST, ID_LISTCTRL);
      const int cols = static_cast<int>(headless::TableColumns(WINDOWLIST, ID_LISTCTRL).size());
      if (!FirstScreen(cols)) return 1;
      const double s = Since(start);
      if (shown != count || cols != 7 || SongTagCache().Filling() ||
          headless::TableCell(WINDOWLIST, ID_LISTCTRL, 1, 1) != EntryOf(1, 0, 0).title) {
        std::fprintf(stderr, "sonivar_bench_song_table: %d rows of %d columns shown, not %d\n",
                     shown, cols, count);
        return 1;
      }
      if (round > 0) (reload ? withload : loaded).push_back(s);
    }
  }
  std::printf("opening a list of %d songs the tag cache knows, %d rounds (table and %d rows "
              "of 7 cells):\n", count, rounds, kScreenRows);
  Print("with the cache's load", withload, "< 1000 ms");
  Print("the cache loaded", loaded, "< 1000 ms");

  // (b) Typing a search and deleting it.
  const std::string query = "sigur heima";
  int want = 0;
  {
    const std::string w1 = FoldForSearch("sigur"), w2 = FoldForSearch("heima");
    for (int i = 0; i < count; ++i) {
      const TagEntry e = EntryOf(i, 0, 0);
      const std::string text = FoldForSearch(e.title + "\n" + e.artist + "\n" + e.album);
      want += text.find(w1) != std::string::npos && text.find(w2) != std::string::npos;
    }
  }
  std::vector<double> typing, deleting;
  for (int round = 0; round <= rounds; ++round) {
    for (std::size_t n = 1; n <= query.size(); ++n) {
      const auto start = std::chrono::steady_clock::now();
      LibrarySearchChanged(query.substr(0, n));
      if (!FirstScreen(7)) return 1;
      if (round > 0) typing.push_back(Since(start));
    }
    if (headless::TableRowCount(WINDOWLIST, ID_LISTCTRL) != want) {
      std::fprintf(stderr, "sonivar_bench_song_table: '%s' shows %d songs, not %d\n",
                   query.c_str(), headless::TableRowCount(WINDOWLIST, ID_LISTCTRL), want);
      return 1;
    }
    for (std::size_t n = query.size(); n-- > 0;) {
      const auto start = std::chrono::steady_clock::now();
      LibrarySearchChanged(query.substr(0, n));
      if (!FirstScreen(7)) return 1;
      if (round > 0) deleting.push_back(Since(start));
    }
    if (headless::TableRowCount(WINDOWLIST, ID_LISTCTRL) != count) return 1;
  }
  std::printf("search '%s' over %d songs typed and deleted letter by letter, %d rounds (%d "
              "match):\n", query.c_str(), count, rounds, want);
  Print("a letter typed (filter and first screen)", typing, "< 100 ms");
  Print("a letter deleted (filter and first screen)", deleting, "< 100 ms");
  std::vector<double> all = typing;
  all.insert(all.end(), deleting.begin(), deleting.end());
  Print("every keystroke", all, "< 100 ms");

  // (c) A fill's update while the rows are sorted by title: the entries of the songs read
  //     since the last update (a few hundred at four updates a second), then the order and
  //     filter again, as the GUI thread does for each update.
  std::vector<double> updates, clicks;
  {
    SongTable table;
    std::vector<std::string> paths(songs);
    table.Reset(std::move(paths));
    for (int i = 0; i < count; ++i) table.SetEntry(i, EntryOf(i, 0, 0));
    table.Refresh();
    // A header click: the whole table sorted by title, up then down (the last is up).
    for (int round = 0; round <= rounds * 2; ++round) {
      const auto start = std::chrono::steady_clock::now();
      table.SortBy(kColumnTitle);
      if (round > 0) clicks.push_back(Since(start));
    }
    table.SetFilter("heima");
    constexpr int kPerUpdate = 500;
    for (int round = 0; round <= rounds * 4; ++round) {
      const int from = round * kPerUpdate % count;
      const auto start = std::chrono::steady_clock::now();
      for (int i = from; i < std::min(count, from + kPerUpdate); ++i)
        table.SetEntry(i, EntryOf(i + 1, 0, 0));
      table.Refresh();
      if (round > 0) updates.push_back(Since(start));
    }
    if (table.Shown() == 0 || table.SortKind() != kColumnTitle) return 1;
  }
  std::printf("a fill's update over %d songs sorted by title and filtered, %d updates of 500 "
              "entries:\n", count, rounds * 4);
  Print("entries, order and filter again", updates, "< 100 ms, four a second");
  Print("a header click (sort by title)", clicks, "< 1000 ms");

  svShutdown();
  fs::remove_all(home);
  return 0;
}
