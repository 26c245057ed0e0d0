// The rows of the columns view: the cells of songs with and without tags, lengths, the
// filter by words with case and accents ignored (and narrowing as the query grows), the
// sorts by each kind of column, reversed, and back to list order, and the columns file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "songlist/song_columns.h"
#include "songlist/song_table.h"
#include "support/temp_home.h"

namespace {

TagEntry Tags(const char* title, const char* artist, const char* album, unsigned track,
              int64_t ms, const char* format = "flac") {
  TagEntry e;
  e.title = title;
  e.artist = artist;
  e.album = album;
  e.track = track;
  e.lengthms = ms;
  e.format = format;
  return e;
}

// Five songs: four with tags, the last without.
class SongTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.Reset({"/m/a/01 Intro.flac", "/m/b/Café.mp3", "/m/c/zebra.ogg", "/m/d/x.flac",
                  "/m/e/Über Alles.WAV"});
    table_.SetEntry(0, Tags("Intro", "Beyoncé", "Lemonade", 1, 65000));
    table_.SetEntry(1, Tags("Straße", "Émile", "Été", 12, 3600000, "mp3"));
    table_.SetEntry(2, Tags("", "ABBA", "Gold", 2, 59400, "ogg"));
    table_.SetEntry(3, Tags("intro (reprise)", "beyonce", "Lemonade", 10, 0));
    table_.Refresh();
  }
  // The numbers of the rows shown, in their order.
  std::vector<std::string> Numbers() const {
    std::vector<std::string> n;
    for (int i = 0; i < table_.Shown(); ++i) n.push_back(table_.Cell(i, kColumnNumber));
    return n;
  }
  std::vector<std::string> Row(int shown) const {
    std::vector<std::string> r;
    for (int k = 0; k < kSongColumnCount; ++k) r.push_back(table_.Cell(shown, k));
    return r;
  }
  using Texts = std::vector<std::string>;
  SongTable table_;
};

TEST(SongTableText, FoldAndLengths) {
  const struct {
    const char* text;
    const char* folded;
  } folds[] = {
      {"Hello World", "hello world"},  {"Beyoncé", "beyonce"},
      {"ÉTÉ À Noël", "ete a noel"},    {"Straße", "strasse"},
      {"Ｆｕｌｌ", "full"},             // compatibility forms
      {"Ångström", "angstrom"},         {"\xff\xfe Bad", "\xff\xfe bad"},  // not UTF-8
  };
  for (const auto& f : folds) EXPECT_EQ(FoldForSearch(f.text), f.folded) << f.text;

  const struct {
    int64_t ms;
    const char* text;
  } lengths[] = {{0, ""},          {400, "0:00"},        {500, "0:01"},
                 {59499, "0:59"},  {65000, "1:05"},      {3599499, "59:59"},
                 {3600000, "1:00:00"}, {36061000, "10:01:01"}};
  for (const auto& l : lengths) EXPECT_EQ(SongLengthText(l.ms), l.text) << l.ms;
}

TEST_F(SongTableTest, CellsWithAndWithoutTags) {
  EXPECT_EQ(Row(0), (Texts{"1", "Intro", "Beyoncé", "Lemonade", "1", "1:05", "flac"}));
  EXPECT_EQ(Row(2), (Texts{"3", "zebra.ogg", "ABBA", "Gold", "2", "0:59", "ogg"}))
      << "no title tag: the file name";
  EXPECT_EQ(Row(4), (Texts{"5", "Über Alles.WAV", "", "", "", "", "wav"}))
      << "tags not known yet: the file name and the extension";
  EXPECT_EQ(table_.Cell(5, kColumnTitle), "");
  EXPECT_EQ(table_.Cell(-1, kColumnTitle), "");
  EXPECT_FALSE(table_.Known(4));
  EXPECT_TRUE(table_.Known(0));
}

TEST_F(SongTableTest, FilterByEveryWordIgnoringCaseAndAccents) {
  const struct {
    const char* query;
    Texts numbers;
  } cases[] = {
      {"", {"1", "2", "3", "4", "5"}},
      {"   ", {"1", "2", "3", "4", "5"}},
      {"beyonce", {"1", "4"}},             // accent in the tag, none in the query
      {"BEYONCÉ", {"1", "4"}},             // and the other way round
      {"intro lemonade", {"1", "4"}},      // words over title and album
      {"lemonade reprise", {"4"}},         // every word must be there
      {"  reprise   lemonade ", {"4"}},    // in any order, any spacing
      {"strasse", {"2"}},                  // ß folds to ss
      {"cafe", {"2"}},                     // the file name is searched too
      {"uber", {"5"}},                     // a song without tags: its file name
      {"ete emile", {"2"}},                // album and artist
      {"zebra gold", {"3"}},
      {"x.flac", {"4"}},                   // the file name with its extension
      {"/m/", {}},                         // nor the folders
      {"intro\nlemonade", {"1", "4"}},     // a line feed separates words
      {"nothing", {}},
  };
  for (const auto& c : cases) {
    table_.SetFilter(c.query);
    EXPECT_EQ(Numbers(), c.numbers) << "'" << c.query << "'";
    EXPECT_EQ(table_.Filter(), c.query);
  }
}

TEST_F(SongTableTest, TypingNarrowsAndDeletingWidensAgain) {
  // Letter by letter and back: each step shows what the whole query shows.
  const std::string query = "lem rep";
  std::vector<Texts> typed;
  for (std::size_t n = 0; n <= query.size(); ++n) {
    table_.SetFilter(query.substr(0, n));
    typed.push_back(Numbers());
  }
  EXPECT_EQ(typed.back(), Texts{"4"});
  for (std::size_t n = query.size() + 1; n-- > 0;) {
    table_.SetFilter(query.substr(0, n));
    EXPECT_EQ(Numbers(), typed[n]) << n;
  }
  // Tags that arrive while a query stands are searched at once.
  table_.SetFilter("uber ALLES");
  EXPECT_EQ(Numbers(), Texts{"5"});
  table_.SetEntry(4, Tags("Hymn", "", "Über", 0, 1000, "wav"));
  table_.SetFilter("uber ALLES h");
  EXPECT_EQ(Numbers(), Texts{"5"});
  table_.SetFilter("uber ALLES hymn");
  EXPECT_EQ(Numbers(), Texts{"5"});
  // And the filter follows a Refresh after tags changed.
  table_.SetEntry(4, Tags("Other", "", "", 0, 1000, "wav"));
  table_.Refresh();
  EXPECT_EQ(Numbers(), Texts{}) << "no hymn any more";
  table_.SetFilter("uber");
  EXPECT_EQ(Numbers(), Texts{"5"}) << "still in the file name";
}

TEST_F(SongTableTest, SortsByEachColumnReversedAndBackToListOrder) {
  const struct {
    int kind;
    Texts up;
  } cases[] = {
      {kColumnNumber, {"1", "2", "3", "4", "5"}},
      // Texts folded: "intro" = "Intro" keep list order; the untagged one by file name.
      {kColumnTitle, {"1", "4", "2", "5", "3"}},
      {kColumnArtist, {"5", "3", "1", "4", "2"}},  // "" first, beyonce = Beyoncé, emile
      {kColumnAlbum, {"5", "2", "3", "1", "4"}},   // "", ete, gold, lemonade x2
      {kColumnTrack, {"5", "1", "3", "4", "2"}},   // numerically: 0, 1, 2, 10, 12
      {kColumnLength, {"4", "5", "3", "1", "2"}},  // none (two, in list order), 59 s, ...
      {kColumnFormat, {"1", "4", "2", "3", "5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    table_.SortBy(c.kind);
    EXPECT_EQ(table_.SortKind(), c.kind);
    EXPECT_TRUE(table_.Ascending());
    EXPECT_EQ(Numbers(), c.up);
    table_.SortBy(c.kind);
    EXPECT_FALSE(table_.Ascending());
    EXPECT_EQ(Numbers().size(), c.up.size());
    table_.SortBy(c.kind);
    EXPECT_TRUE(table_.Ascending()) << "a third click sorts up again";
    table_.ListOrder();
    EXPECT_EQ(table_.SortKind(), -1);
    EXPECT_EQ(Numbers(), (Texts{"1", "2", "3", "4", "5"}));
  }
  // Reversed, equal rows stay in list order.
  table_.SortBy(kColumnTrack);
  table_.SortBy(kColumnTrack);
  EXPECT_EQ(Numbers(), (Texts{"2", "4", "3", "1", "5"}));
  table_.SortBy(kColumnLength);
  table_.SortBy(kColumnLength);
  EXPECT_EQ(Numbers(), (Texts{"2", "1", "3", "4", "5"}));
  table_.SortBy(kColumnAlbum);
  table_.SortBy(kColumnAlbum);
  EXPECT_EQ(Numbers(), (Texts{"1", "4", "3", "2", "5"})) << "Lemonade's two in list order";
}

TEST_F(SongTableTest, SortAndFilterTogetherMapRowsBothWays) {
  table_.SortBy(kColumnTrack);
  table_.SortBy(kColumnTrack);  // 12, 10, 2, 1, 0
  table_.SetFilter("lemonade");
  EXPECT_EQ(Numbers(), (Texts{"4", "1"}));
  EXPECT_EQ(table_.RowOfShown(0), 3);
  EXPECT_EQ(table_.RowOfShown(1), 0);
  EXPECT_EQ(table_.RowOfShown(2), -1);
  EXPECT_EQ(table_.ShownOfRow(0), 1);
  EXPECT_EQ(table_.ShownOfRow(3), 0);
  EXPECT_EQ(table_.ShownOfRow(1), -1) << "filtered out";
  EXPECT_EQ(table_.Path(table_.RowOfShown(0)), "/m/d/x.flac");
  // Numbers given by the caller (the loaded group's places in the list).
  table_.Reset({"/a.mp3", "/b.mp3"}, {7, 3});
  EXPECT_EQ(Numbers(), (Texts{"7", "3"}));
  table_.SortBy(kColumnNumber);
  EXPECT_EQ(Numbers(), (Texts{"3", "7"}));
}

// Entries that arrive while the rows are sorted (a fill's updates, a few rows or most of
// them) give the order and the matches a table sorted afresh gives, equal keys in list
// order, up and down.
TEST(SongTableFill, EntriesArrivingInASortedTableKeepItsOrder) {
  constexpr int kRows = 200;
  std::vector<std::string> paths;
  for (int i = 0; i < kRows; ++i) paths.push_back("/m/song " + std::to_string(i) + ".flac");
  auto tags = [](int i, int pass) {
    const std::string title = "t" + std::to_string((i * 7 + pass) % 13);
    return Tags(title.c_str(), i % 2 != 0 ? "Ann" : "Émile", "x", static_cast<unsigned>(i % 5),
                1000 * ((i + pass) % 9));
  };
  struct Case {
    int kind;
    bool descending;
    int updated;  // rows given new entries after the sort
  };
  for (const Case c : {Case{kColumnTitle, false, 3}, Case{kColumnTitle, true, 40},
                       Case{kColumnTrack, true, 7}, Case{kColumnLength, false, 150},
                       Case{kColumnArtist, true, 1}}) {
    SongTable table;
    table.Reset(paths);
    for (int i = 0; i < kRows; i += 2) table.SetEntry(i, tags(i, 0));
    table.Refresh();
    table.SortBy(c.kind);
    if (c.descending) table.SortBy(c.kind);
    table.SetFilter("emile");
    for (int n = 0; n < c.updated; ++n) table.SetEntry((n * 37) % kRows, tags((n * 37) % kRows, 1));
    table.Refresh();

    SongTable fresh;
    fresh.Reset(paths);
    for (int i = 0; i < kRows; i += 2) fresh.SetEntry(i, tags(i, 0));
    for (int n = 0; n < c.updated; ++n) fresh.SetEntry((n * 37) % kRows, tags((n * 37) % kRows, 1));
    fresh.Refresh();
    fresh.SortBy(c.kind);
    if (c.descending) fresh.SortBy(c.kind);
    fresh.SetFilter("emile");

    ASSERT_EQ(table.Shown(), fresh.Shown()) << c.kind << " " << c.updated;
    for (int i = 0; i < table.Shown(); ++i) {
      ASSERT_EQ(table.RowOfShown(i), fresh.RowOfShown(i)) << c.kind << " " << c.updated << " at " << i;
      ASSERT_EQ(table.ShownOfRow(table.RowOfShown(i)), i);
    }
  }
}

TEST(SongColumnsFile, MissingReadWrittenAndBadLines) {
  TempHome home;
  EXPECT_EQ(SongColumnsPath((home / "svsettings/My list.svs")),
            (home / "svsettings/My list.svc"));
  EXPECT_EQ(SongColumnsPath(""), "");
  const std::string path = (home / "list.svc");
  SongColumnSettings s;
  s.columns = false;
  ASSERT_EQ(LoadSongColumns(path, &s), 0);
  EXPECT_EQ(s, SongColumnSettings{}) << "a missing file is the factory columns";
  EXPECT_TRUE(s.columns);
  EXPECT_EQ(s.shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));

  s.columns = false;
  s.shown = {kColumnArtist, kColumnTitle};
  s.widths[kColumnArtist] = 333;
  ASSERT_EQ(SaveSongColumns(path, s), 0);
  SongColumnSettings back;
  ASSERT_EQ(LoadSongColumns(path, &back), 0);
  EXPECT_EQ(back, s);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // Lines that do not read keep the factory value of their setting.
  {
    std::ofstream out(path);
    out << "# columns\ncolumns=2\nshown=title,title\nwidth.title=5\nwidth.album=99\n"
           "width.nothing=50\nshown=\nlength\n";
  }
  ASSERT_EQ(LoadSongColumns(path, &back), 0);
  SongColumnSettings want;
  want.widths[kColumnAlbum] = 99;
  EXPECT_EQ(back, want);
}

}  // namespace
