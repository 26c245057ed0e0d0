// The columns view of the List window on the headless screen: the song list's columns
// from the tag cache at once, a fill for the songs it lacks with its progress in the
// title, the search (filter, Enter, Escape, Ctrl+F), sorted and filtered rows mapped to
// the right song for clicks, double-clicks and the current song, the loaded songs, and
// the columns file of the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/key_commands.h"
#include "engine/library_view.h"
#include "engine/list_views.h"
#include "engine/song_tags.h"
#include "engine/transport_windows.h"
#include "engine_fixture.h"
#include "settings/loudness_cache.h"
#include "songlist/song_columns.h"

namespace {

using engine_test::EngineTest;
using Texts = std::vector<std::string>;
using Table = std::vector<Texts>;

class LibraryViewTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::filesystem::create_directories(Home("Music"));
    const char* names[] = {"Gamma", "alpha", "Beta"};
    for (int i = 0; i < 3; ++i) {
      songs_.push_back(Home("Music/s" + std::to_string(i) + ".wav"));
      engine_test::WriteWav(songs_.back(), 4410, i);
    }
    // The cache knows the three songs as they are now.
    for (int i = 0; i < 3; ++i) {
      TagEntry e;
      ASSERT_TRUE(LoudnessFileStamp(songs_[i].c_str(), &e.size, &e.mtime));
      e.title = names[i];
      e.artist = i == 1 ? "Zoë" : "Ann";
      e.album = "Days";
      e.track = static_cast<unsigned>(3 - i);
      e.lengthms = 61000 * (i + 1);
      e.format = "wav";
      SongTagCache().Store(songs_[i], e);
    }
  }
  void TearDown() override {
    DoWindowList(0);
    EngineTest::TearDown();
  }
  static void Open(int32_t view) {
    g_sets.listflags = kListWindowShown | view;
    if (!WindowExists(WINDOWLIST)) {
      ASSERT_EQ(ListWindowMake(), 0);
    }
    FillListWindow();
  }
  static Table Rows() { return headless::TableRows(WINDOWLIST, ID_LISTCTRL); }
  // Column c of every row shown.
  static Texts Column(int c) {
    Texts texts;
    for (const Texts& row : Rows()) texts.push_back(row.at(static_cast<std::size_t>(c)));
    return texts;
  }
  static Texts Headers() {
    Texts titles;
    for (const ListColumnSpec& c : headless::TableColumns(WINDOWLIST, ID_LISTCTRL))
      titles.push_back(c.title);
    return titles;
  }
  static int Selected() { return ListGetRowSelected(WINDOWLIST, ID_LISTCTRL); }
  // A user's click on shown row (from 0).
  static void Click(int row) {
    headless::SetListSelection(WINDOWLIST, ID_LISTCTRL, row);
    OnListWindowSingleClick(row + 1);
  }
  std::string ColumnsFile() const { return SongColumnsPath(g_settingspath); }

  std::vector<std::string> songs_;
};

TEST_F(LibraryViewTest, SongListShowsItsColumnsFromTheCacheAtOnce) {
  UseList({songs_[0], Home("gone.wav"), songs_[1], songs_[2]});
  Open(kListViewSongList);
  EXPECT_EQ(Headers(), (Texts{"#", "Title", "Artist", "Album", "Track", "Length", "Format"}));
  const std::vector<ListColumnSpec> columns = headless::TableColumns(WINDOWLIST, ID_LISTCTRL);
  EXPECT_EQ(columns[0].width, 50);
  EXPECT_TRUE(columns[0].right);
  EXPECT_FALSE(columns[1].right);
  EXPECT_EQ(Rows(), (Table{{"1", "Gamma", "Ann", "Days", "3", "1:01", "wav"},
                           {"2", "alpha", "Zoë", "Days", "2", "2:02", "wav"},
                           {"3", "Beta", "Ann", "Days", "1", "3:03", "wav"}}));
  EXPECT_EQ(headless::WindowTitle(WINDOWLIST), g_title + " Song List");
  EXPECT_FALSE(SongTagCache().Filling()) << "nothing to read";
  EXPECT_EQ(headless::ControlValue(WINDOWLIST, ID_SHOWCOLUMNS), 1);
  EXPECT_FALSE(std::filesystem::exists(ColumnsFile())) << "nothing changed, nothing written";
  char text[kListTextMax + 1] = {};
  ListGetText(WINDOWLIST, ID_LISTCTRL, 2, text);
  EXPECT_STREQ(text, "3");
}

TEST_F(LibraryViewTest, SortedAndFilteredRowsAreTheirSongs) {
  UseList({songs_[0], songs_[1], songs_[2]});
  Open(kListViewSongList);
  LibraryHeaderClick(1);  // Title: alpha, Beta, Gamma
  EXPECT_EQ(Column(1), (Texts{"alpha", "Beta", "Gamma"}));
  EXPECT_EQ(headless::TableSortMark(WINDOWLIST, ID_LISTCTRL), (std::pair{1, true}));
  LibraryHeaderClick(1);
  EXPECT_EQ(Column(1), (Texts{"Gamma", "Beta", "alpha"}));
  EXPECT_EQ(headless::TableSortMark(WINDOWLIST, ID_LISTCTRL), (std::pair{1, false}));

  // A click and a double-click on a sorted row are that row's song.
  Click(1);
  EXPECT_EQ(ListClickedSong(), songs_[2]);
  ListDoubleClick(2);
  EXPECT_EQ(g_request, 1 + 2) << "alpha is the list's second song";
  EXPECT_EQ(headless::TakeTimer(TIMER_PLAYCLICK), 100);
  g_request = 0;

  // The current song is selected where it is shown.
  g_nloaded = 1;
  g_curloaded = 0;
  l_songsindex[0] = 0;  // Gamma
  SelectCurrentSong();
  EXPECT_EQ(Selected(), 0);

  // Sorting moves the selection with its song; the list file and the marks stay.
  const std::vector<unsigned char> listfile = engine_test::ReadFile(listpath_);
  const std::vector<uint16_t> marks = l_songrec;
  LibraryHeaderClick(5);  // Length up: Gamma first
  EXPECT_EQ(Selected(), 0);
  LibraryHeaderClick(5);
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(headless::TableSortMark(WINDOWLIST, ID_LISTCTRL), (std::pair{5, false}));
  EXPECT_EQ(engine_test::ReadFile(listpath_), listfile);
  EXPECT_EQ(l_songrec, marks);
  LibraryListOrder();
  EXPECT_EQ(Column(0), (Texts{"1", "2", "3"}));
  EXPECT_EQ(headless::TableSortMark(WINDOWLIST, ID_LISTCTRL).first, -1);
  EXPECT_EQ(Selected(), 0);

  // Filtered: the rows left are their songs too, and a song filtered out is not selected.
  LibrarySearchChanged("ANN");
  EXPECT_EQ(headless::TableRowCount(WINDOWLIST, ID_LISTCTRL), 2);
  LibrarySearchChanged("ann be");
  EXPECT_EQ(Column(1), (Texts{"Beta"}));
  Click(0);
  EXPECT_EQ(ListClickedSong(), songs_[2]);
  const std::size_t from = headless::CallsNamed("ListSelect").size();
  SelectCurrentSong();  // Gamma is not shown
  EXPECT_EQ(headless::CallsNamed("ListSelect").size(), from);
  // Enter plays the first song shown; keys move within the rows shown.
  LibrarySearchEnter();
  EXPECT_EQ(g_request, 2 + 2);
  EXPECT_EQ(headless::TakeTimer(TIMER_PLAYCLICK), 100);
  g_sets.usekeyboard = 1;
  ASSERT_EQ(KeyDispatch('k'), 0);  // ScrollDown stays on the one row
  EXPECT_EQ(Selected(), 0);
  LibrarySearchChanged("nothing at all");
  EXPECT_EQ(headless::TableRowCount(WINDOWLIST, ID_LISTCTRL), 0);
  g_request = 0;
  LibrarySearchEnter();
  EXPECT_EQ(g_request, 0) << "no song shown, none plays";
  // Escape clears the field and the filter.
  LibrarySearchEscape();
  EXPECT_EQ(headless::ControlText(WINDOWLIST, ID_LISTSEARCH), "");
  EXPECT_EQ(headless::TableRowCount(WINDOWLIST, ID_LISTCTRL), 3);
}

TEST_F(LibraryViewTest, TheSearchStaysOverViewsAndGoesWithTheList) {
  UseList({songs_[0], songs_[1], songs_[2]});
  Open(kListViewSongList);
  LibrarySearchChanged("alpha");
  SwitchListView(kListViewPlayerInfo);
  EXPECT_EQ(LibraryShownRows(), -1);
  EXPECT_EQ(LibraryIndexOfRow(4), 4) << "rows of a one-column view are their own";
  SwitchListView(kListViewSongList);
  EXPECT_EQ(Column(1), Texts{"alpha"});

  // The loaded songs: numbered by their place in the list, filtered alike, and a
  // double-click on a row jumps to that song of the group.
  g_nloaded = 3;
  g_curloaded = 0;
  for (int i = 0; i < 3; ++i) {
    l_songsindex[i] = 2 - i;
    std::snprintf(g_loadedpaths[i], sizeof g_loadedpaths[i], "%s", songs_[2 - i].c_str());
  }
  SwitchListView(kListViewLoaded);
  EXPECT_EQ(Rows(), (Table{{"2", "alpha", "Zoë", "Days", "2", "2:02", "wav"}}));
  EXPECT_EQ(headless::WindowTitle(WINDOWLIST), g_title + " Songs Loaded");
  ListDoubleClick(0);
  EXPECT_EQ(g_jump, 2);
  g_jump = 0;
  LibrarySearchEscape();
  EXPECT_EQ(Column(0), (Texts{"3", "2", "1"}));
  SelectCurrentSong();
  EXPECT_EQ(Selected(), 0);
  LibraryHeaderClick(0);
  EXPECT_EQ(Column(0), (Texts{"1", "2", "3"}));
  EXPECT_EQ(Selected(), 2) << "still the current song";

  // Another list: its own rows, no search.
  LibrarySearchChanged("beta");
  UseList({songs_[1]}, "other");
  SwitchListView(kListViewSongList);
  EXPECT_EQ(headless::ControlText(WINDOWLIST, ID_LISTSEARCH), "");
  EXPECT_EQ(Column(1), Texts{"alpha"});
}

TEST_F(LibraryViewTest, CtrlFShowsTheSongListAndFocusesTheSearch) {
  UseList({songs_[0]});
  DoWindowList(0);
  g_sets.listflags = kListViewPlayerInfo;
  ASSERT_FALSE(WindowExists(WINDOWLIST));
  LibraryFocusSearch();
  ASSERT_TRUE(WindowExists(WINDOWLIST));
  EXPECT_EQ(CurrentListView(), kListViewSongList);
  EXPECT_NE(svSetLoad(g_sets.listflags) & kListWindowShown, 0);
  EXPECT_EQ(Column(1), Texts{"Gamma"});
  EXPECT_EQ(headless::FocusedControl(), (std::pair{int{WINDOWLIST}, int{ID_LISTSEARCH}}));
}

TEST_F(LibraryViewTest, ColumnsAreKeptPerListInTheirFile) {
  UseList({songs_[0], songs_[1]});
  Open(kListViewSongList);
  LibraryToggleColumn(kColumnFormat);
  LibraryToggleColumn(kColumnNumber);
  LibraryToggleColumn(kColumnAlbum);
  EXPECT_EQ(Headers(), (Texts{"Title", "Artist", "Track", "Length"}));
  LibraryToggleColumn(kColumnNumber);
  EXPECT_EQ(Headers(), (Texts{"#", "Title", "Artist", "Track", "Length"})) << "in its place";
  LibraryColumnResized(1, 300);
  const std::vector<LibraryColumnChoice> choices = LibraryColumnChoices();
  ASSERT_EQ(choices.size(), 7u);
  EXPECT_EQ(choices[3].name, "Album");
  EXPECT_FALSE(choices[3].shown);
  EXPECT_TRUE(choices[1].shown);

  SongColumnSettings stored;
  ASSERT_EQ(LoadSongColumns(ColumnsFile(), &stored), 0);
  EXPECT_EQ(stored.shown, (std::vector<int>{kColumnNumber, kColumnTitle, kColumnArtist,
                                            kColumnTrack, kColumnLength}));
  EXPECT_EQ(stored.widths[kColumnTitle], 300);
  EXPECT_TRUE(stored.columns);

  // The last column stays.
  for (const LibraryColumnChoice& c : LibraryColumnChoices())
    if (c.shown) LibraryToggleColumn(c.kind);
  EXPECT_EQ(Headers(), Texts{"Length"});

  // Columns off: the one-column view of today, and so it stays for this list.
  LibrarySetColumnsView(0);
  EXPECT_EQ(headless::ListRows(WINDOWLIST, ID_LISTCTRL), (Texts{"s0.wav", "s1.wav"}));
  EXPECT_EQ(headless::ControlValue(WINDOWLIST, ID_SHOWCOLUMNS), 0);
  EXPECT_EQ(LibraryShownRows(), -1);
  UseList({songs_[2]}, "other");
  Open(kListViewSongList);
  EXPECT_EQ(Column(1), Texts{"Beta"}) << "another list has its own columns";
  UseList({songs_[0], songs_[1]});
  Open(kListViewSongList);
  EXPECT_EQ(headless::ListRows(WINDOWLIST, ID_LISTCTRL), (Texts{"s0.wav", "s1.wav"}));
  EXPECT_EQ(headless::TableRowCount(WINDOWLIST, ID_LISTCTRL), 0);
  // The one-column view has no search and no order of its own; Ctrl+F brings the
  // columns back with them.
  EXPECT_FALSE(headless::ControlShown(WINDOWLIST, ID_LISTSEARCH));
  EXPECT_FALSE(headless::ControlShown(WINDOWLIST, ID_LISTORDER));
  LibraryFocusSearch();
  EXPECT_TRUE(headless::ControlShown(WINDOWLIST, ID_LISTSEARCH));
  EXPECT_TRUE(headless::ControlShown(WINDOWLIST, ID_LISTORDER));
  EXPECT_EQ(headless::ControlValue(WINDOWLIST, ID_SHOWCOLUMNS), 1);
  EXPECT_EQ(Column(0), (Texts{"1:01", "2:02"})) << "the list's own columns";
  EXPECT_EQ(headless::FocusedControl(), (std::pair{int{WINDOWLIST}, int{ID_LISTSEARCH}}));
}

// Songs the cache does not know are read on the fill's threads; the title tells how far
// it is, and the rows fill in as the tags arrive.
TEST_F(LibraryViewTest, AFillReadsTheSongsTheCacheLacks) {
  const std::string media = std::string(SV_MEDIA_DIR) + "/replaygain/";
  const std::string untagged = Home("Music/untagged song.wav");
  engine_test::WriteWav(untagged, 4410, 7);
  UseList({media + "tags.flac", songs_[1], media + "rg_none.flac", untagged, media + "tags.mp3"});
  Open(kListViewSongList);
  EXPECT_EQ(headless::WindowTitle(WINDOWLIST), g_title + " Song List (reading tags 0 of 4)");
  EXPECT_EQ(Column(1), (Texts{"tags.flac", "alpha", "rg_none.flac", "untagged song.wav",
                              "tags.mp3"}))
      << "file names until the tags are read";
  LibraryHeaderClick(1);
  SongTagCache().JoinFill();
  headless::RunPosted();
  EXPECT_EQ(headless::WindowTitle(WINDOWLIST), g_title + " Song List");
  EXPECT_EQ(Rows(), (Table{{"2", "alpha", "Zoë", "Days", "2", "2:02", "wav"},
                           {"3", "plain", "", "", "", "0:01", "flac"},
                           {"1", "Tagged Sine", "Artist", "Album", "3", "0:01", "flac"},
                           {"5", "Tagged Sine", "Artist", "Album", "3", "0:01", "mp3"},
                           {"4", "untagged song.wav", "", "", "", "0:00", "wav"}}))
      << "sorted by title as they arrived";
  LibrarySearchChanged("tagged sine");
  EXPECT_EQ(Column(0), (Texts{"1", "5"}));

  // Shown again, the list reads nothing more.
  ShowView();
  EXPECT_FALSE(SongTagCache().Filling());
  EXPECT_EQ(headless::WindowTitle(WINDOWLIST), g_title + " Song List");
}

TEST_F(LibraryViewTest, TheLoadedSongsViewReadsTheTagsTheCacheLacks) {
  // The view a dropped list opens in: its songs were never read.
  const std::string tagged = std::string(SV_MEDIA_DIR) + "/replaygain/tags.flac";
  UseList({tagged, songs_[1]});
  g_nloaded = 2;
  g_curloaded = 0;
  for (int i = 0; i < 2; ++i) l_songsindex[i] = i;
  std::snprintf(g_loadedpaths[0], sizeof g_loadedpaths[0], "%s", tagged.c_str());
  std::snprintf(g_loadedpaths[1], sizeof g_loadedpaths[1], "%s", songs_[1].c_str());
  Open(kListViewLoaded);
  EXPECT_EQ(Column(1), (Texts{"tags.flac", "alpha"}));
  SongTagCache().JoinFill();
  headless::RunPosted();
  EXPECT_EQ(Rows(), (Table{{"1", "Tagged Sine", "Artist", "Album", "3", "0:01", "flac"},
                           {"2", "alpha", "Zoë", "Days", "2", "2:02", "wav"}}));
  EXPECT_EQ(headless::WindowTitle(WINDOWLIST), g_title + " Songs Loaded");
}

TEST_F(LibraryViewTest, AnotherListCancelsTheFill) {
  const std::string media = std::string(SV_MEDIA_DIR) + "/replaygain/";
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) lines.push_back(media + (i % 2 == 0 ? "tags.flac" : "tags.mp3"));
  for (int i = 0; i < 40; ++i) {
    const std::string copy = Home("Music/c" + std::to_string(i) + ".flac");
    std::filesystem::copy_file(media + "tags.flac", copy);
    lines.push_back(copy);
  }
  UseList(lines, "many");
  Open(kListViewSongList);
  UseList({songs_[0]});
  EXPECT_FALSE(SongTagCache().Filling());
  headless::RunPosted();  // what the old fill posted changes nothing now
  Open(kListViewSongList);
  EXPECT_EQ(Column(1), Texts{"Gamma"});
  EXPECT_EQ(headless::WindowTitle(WINDOWLIST), g_title + " Song List");
}

TEST_F(LibraryViewTest, TheQuitWritesTheTagCache) {
  const std::string file = TagCachePath();
  ASSERT_FALSE(std::filesystem::exists(file));
  svShutdown();
  TagCache written(file);
  ASSERT_EQ(written.Load(), 0);
  TagEntry e;
  EXPECT_TRUE(written.Lookup(songs_[1], &e));
  EXPECT_EQ(e.title, "alpha");
}

}  // namespace
