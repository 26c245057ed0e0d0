// The tag cache's first fill and its load. N tagged songs (half FLAC, half MP3, each of
// its own title) are read three ways in turns: the cache's fill (TagCache::StartFill on
// its threads, into an empty cache), ffprobe on each song run on as many processes at
// once, and a bare TagLib loop in this process (tags and length, under the TagLib lock
// every read holds); songs per second of each. Then a cache of 100,000 entries (hard
// links of the songs) is written, and the time to load it and look every entry up
// (stat'ing each song, and with the caller's stamps) is printed.
//
//   sonivar_bench_tag_cache [songs, default 2000] [rounds, default 3]
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/run_tool.h"
#include "bench/timing.h"
#include "output/song_metadata.h"
#include "settings/loudness_cache.h"
#include "songlist/tag_cache.h"

namespace {

namespace fs = std::filesystem;
constexpr int kEntries = 100000;

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The songs: two made by ffmpeg, copied count times in all and each tagged by TagLib.
bool MakeSongs(const std::string& dir, int count, std::vector<std::string>* songs) {
  const std::string flac = dir + "/base.flac", mp3 = dir + "/base.mp3";
  for (const std::string& out : {flac, mp3})
    if (!bench::Run({"ffmpeg", "-v", "quiet", "-y", "-f", "lavfi", "-i",
                     "sine=frequency=440:duration=3", "-ac", "2", out})) {
      std::fprintf(stderr, "ffmpeg could not make %s\n", out.c_str());
      return false;
    }
  fs::create_directories(dir + "/songs");
  for (int i = 0; i < count; ++i) {
    const std::string& base = i % 2 == 0 ? flac : mp3;
    const std::string path = dir + "/songs/song" + std::to_string(i) + (i % 2 == 0 ? ".flac" : ".mp3");
    fs::copy_file(base, path, fs::copy_options::overwrite_existing);
    TagLib::FileRef ref(path.c_str());
    if (ref.isNull()) return false;
    ref.tag()->setTitle("Song " + TagLib::String::number(i));
    ref.tag()->setArtist("Artist " + TagLib::String::number(i % 50));
    ref.tag()->setAlbum("Album " + TagLib::String::number(i % 200));
    ref.tag()->setTrack(static_cast<unsigned>(i % 20 + 1));
    if (!ref.save()) return false;
    songs->push_back(path);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = bench::ArgOr(argc, argv, 1, 2000);
  const int rounds = bench::ArgOr(argc, argv, 2, 3);
  std::string home;
  if (!bench::MakeHome("sv-tagcache-bench", &home)) return 1;
  std::vector<std::string> songs;
  if (!MakeSongs(home, count, &songs)) return 1;
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  const std::string cachefile = home + "/svtagcache.txt";

  std::vector<std::vector<std::string>> probes;
  for (const std::string& song : songs)
    probes.push_back({"ffprobe", "-v", "quiet", "-show_entries", "format_tags=title,artist,album",
                      "-show_entries", "format=duration", "-of", "csv=p=0", "-o", "/dev/null",
                      song});
  size_t taglibread = 0;
  std::vector<bench::Side> sides = {
      {"tag cache fill", [&] { return !fs::exists(cachefile) || fs::remove(cachefile); },
       [&] {
         TagCache cache(cachefile);
         cache.StartFill(songs, {}, threads);
         cache.JoinFill();
         return cache.Size() == songs.size();
       },
       {}, {}},
      {"ffprobe pool", {}, [&] { return bench::RunPool(probes, threads); }, {}, {}},
      {"TagLib loop", {},
       [&] {
         taglibread = 0;
         for (const std::string& song : songs) {
           const auto hold = HoldTagLibrary();
           TagLib::FileRef ref(song.c_str(), true, TagLib::AudioProperties::Fast);
           if (ref.isNull()) return false;
           taglibread += ref.tag()->title().size() + ref.tag()->artist().size() +
                         ref.tag()->album().size() + ref.tag()->track() +
                         static_cast<size_t>(ref.audioProperties()->lengthInMilliseconds());
         }
         return taglibread > 0;
       },
       {}, {}},
  };
  if (!bench::TimeAlternated(sides, rounds)) return 1;
  std::printf("first fill of %d tagged songs (FLAC and MP3), %u threads, %d rounds:\n", count,
              threads, rounds);
  const double fill = bench::SpreadOf(sides[0].seconds).median;
  for (const bench::Side& side : sides) {
    const bench::Spread s = bench::SpreadOf(side.seconds);
    std::printf("  %-16s %s  %8.0f songs/s  %.2fx the fill's time\n", side.name.c_str(),
                bench::FormatSpread(s).c_str(), s.median > 0 ? count / s.median : 0.0,
                fill > 0 ? s.median / fill : 0.0);
  }

  // A cache of 100,000 entries, each a song of its own (hard links of the songs).
  fs::create_directories(home + "/links");
  {
    TagCache cache(cachefile, kTagCacheMaxEntries);
    TagEntry e;
    for (int i = 0; i < kEntries; ++i) {
      const std::string& song = songs[static_cast<size_t>(i % count)];
      const std::string link = home + "/links/" + std::to_string(i) + fs::path(song).extension().string();
      fs::create_hard_link(song, link);
      if (!ReadTagEntry(song.c_str(), &e)) return 1;
      e.title += " #" + std::to_string(i);
      cache.Store(link, e);
    }
    if (cache.Save() != 0) return 1;
  }
  std::vector<std::string> links;
  std::vector<std::pair<int64_t, int64_t>> stamps;
  for (int i = 0; i < kEntries; ++i) {
    const std::string& song = songs[static_cast<size_t>(i % count)];
    links.push_back(home + "/links/" + std::to_string(i) + fs::path(song).extension().string());
    int64_t size = 0, mtime = 0;
    LoudnessFileStamp(links.back().c_str(), &size, &mtime);
    stamps.emplace_back(size, mtime);
  }
  std::printf("cache of %d entries, %.1f MB:\n", kEntries,
              static_cast<double>(fs::file_size(cachefile)) / 1e6);
  for (int round = 0; round < rounds; ++round) {
    TagCache cache(cachefile, kTagCacheMaxEntries);
    auto start = std::chrono::steady_clock::now();
    cache.Load();
    const double load = Since(start);
    start = std::chrono::steady_clock::now();
    size_t found = 0;
    TagEntry e;
    for (const std::string& link : links) found += cache.Lookup(link, &e);
    const double statted = Since(start);
    start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < links.size(); ++i)
      found += cache.Lookup(links[i], stamps[i].first, stamps[i].second, &e);
    const double stamped = Since(start);
    start = std::chrono::steady_clock::now();
    if (!cache.Lookup(links[0], &e)) return 1;
    cache.Store(links[0], e);  // one entry new: the whole file written again
    cache.Save();
    const double save = Since(start);
    std::printf("  load %.3f s, look up all (stat each) %.3f s, with stamps %.3f s: load + "
                "lookups %.3f s (goal < 1 s); save %.3f s; %zu found\n",
                load, statted, stamped, load + statted, save, found);
  }
  fs::remove_all(home);
  return 0;
}
