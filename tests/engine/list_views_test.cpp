// The List window's views on the headless screen: the rows and headers of each view,
// the current song selected while playing (and not after the user scrolled), the
// program's own selections swallowed, a click remembered for the song-info view, the
// view switches and the three row checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/key_commands.h"
#include "engine/list_views.h"
#include "engine/transport_windows.h"
#include "engine_fixture.h"
#include "songlist/song_columns.h"

namespace {

using engine_test::EngineTest;
using Rows = std::vector<std::string>;

// Sets up song lists and playback state, fills the List window in one of its views, and reads
// rows, header, title and selection back from the headless screen. A test picks its list with
// UseList, fakes a loaded group with Loaded where it needs one, and then fills the window through
// Open, ShowView or SwitchListView. The views read shared globals (g_sets, the loaded group,
// g_playing, g_listscrolled), so these have to be right before the fill. Selections made by the
// program and by the user are told apart by the recorded calls and by the click that
// ListClickedSong returns.
class ListViewsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // These are the one-column views: the lists of these tests have the columns view off.
    SongColumnSettings off;
    off.columns = false;
    // The columns choice is kept per list, in a file with the list's name. A test that uses
    // another list name needs its file written here too, or that list is not sure to open in the
    // one-column view.
    for (const char* name : {"test", "empty"})
      ASSERT_EQ(SaveSongColumns(g_settingsdir + "/" + name + ".svc", off), 0);
    std::filesystem::create_directories(Home("Jazz"));
    // Real files are needed because a list entry whose file is missing gets no row. The Jazz
    // folder gives the "Jazz/s0.wav" form of the rows with the directory shown.
    for (int i = 0; i < 3; ++i) {
      songs_.push_back(Home("Jazz/s" + std::to_string(i) + ".wav"));
      engine_test::WriteWav(songs_.back(), 4410, i);
    }
  }
  // The window is closed while the base fixture's state still exists.
  void TearDown() override {
    DoWindowList(0);
    EngineTest::TearDown();
  }
  // The List window made and filled in view (kListView*) with the show bits.
  static void Open(int32_t view, int32_t show = 0) {
    // The whole value is replaced, so show bits from an earlier Open do not carry over.
    g_sets.listflags = kListWindowShown | view | show;
    if (!WindowExists(WINDOWLIST)) {
      // A failed assert leaves only Open, not the test that called it.
      ASSERT_EQ(ListWindowMake(), 0);
    }
    FillListWindow();
  }
  static Rows Shown() { return headless::ListRows(WINDOWLIST, ID_LISTCTRL); }
  static std::string Header() { return headless::ControlText(WINDOWLIST, ID_LISTCTRL); }
  static int Selected() { return ListGetRowSelected(WINDOWLIST, ID_LISTCTRL); }
  // Rows passed to ListSelect since call number from. Take from as Calls().size() just before the
  // action, so that earlier selections are left out.
  static std::vector<int> Selections(std::size_t from) {
    std::vector<int> rows;
    std::vector<headless::Call> calls = headless::Calls();
    for (std::size_t i = from; i < calls.size(); ++i)
      if (calls[i].name == "ListSelect") rows.push_back(calls[i].value);
    return rows;
  }
  // A loaded group of the whole list, as a fill leaves it, at song current.
  void Loaded(int current) {
    g_nloaded = 3;
    g_curloaded = current;
    for (int i = 0; i < 3; ++i) {
      // Position i in the group is song i of the list, so the current song has the same row number
      // in the song list and in the loaded songs view.
      l_songsindex[i] = i;
      std::snprintf(g_loadedpaths[i], sizeof g_loadedpaths[i], "%s", songs_[i].c_str());
      std::snprintf(g_loadednames[i], sizeof g_loadednames[i], "s%d.wav", i);
    }
  }

  std::vector<std::string> songs_;
};

TEST_F(ListViewsTest, SongListRowsAndHeaderFollowTheChecks) {
  // Five lines give three rows: the comment and the missing file are dropped, and the index counts
  // the songs kept, so s2.wav is 00003 although it stands on the fifth line.
  UseList({"# a comment", songs_[0], songs_[1], Home("gone.wav"), songs_[2]});
  struct Case {
    int32_t show;
    const char* header;
    Rows rows;
  };
  const Case cases[] = {
      {0, "File name", {"s0.wav", "s1.wav", "s2.wav"}},
      {kListShowIndex, "Index  File name", {"00001 s0.wav", "00002 s1.wav", "00003 s2.wav"}},
      {kListShowIndex | kListShowDir, "Index  Dir / File name",
       {"00001 Jazz/s0.wav", "00002 Jazz/s1.wav", "00003 Jazz/s2.wav"}},
      {kListShowDir, "Dir / File name", {"Jazz/s0.wav", "Jazz/s1.wav", "Jazz/s2.wav"}},
      {kListShowPath, "File path", {songs_[0], songs_[1], songs_[2]}},
      {kListShowIndex | kListShowPath, "Index  File path",
       {"00001 " + songs_[0], "00002 " + songs_[1], "00003 " + songs_[2]}},
  };
  // The window made for the first case is reused, so each later case also checks that a refill
  // replaces the old rows and header.
  for (const Case& c : cases) {
    Open(kListViewSongList, c.show);
    EXPECT_EQ(Header(), c.header) << c.show;
    EXPECT_EQ(Shown(), c.rows) << c.show;
    EXPECT_EQ(Selected(), -1) << "nothing plays, nothing is selected";
    EXPECT_EQ(headless::WindowTitle(WINDOWLIST), g_title + " Song List");
  }
}

TEST_F(ListViewsTest, MissingAndEmptyListsAreRowsOfText) {
  struct Case {
    int32_t view;
    const char* header;
    const char* first;
  };
  // No list at all.
  const Case none[] = {
      {kListViewSongList, "File name", "(No songlist)"},
      {kListViewPlayerInfo, "Info", "No songlist"},
      {kListViewLoaded, "Songs loaded", "(No songs loaded)"},
      {kListViewSongInfo, "Song info", "(No songs loaded)"},
  };
  for (const Case& c : none) {
    Open(c.view);
    EXPECT_EQ(Header(), c.header) << c.view;
    // An assert, because the next line reads row 0.
    ASSERT_FALSE(Shown().empty()) << c.view;
    EXPECT_EQ(Shown()[0], c.first) << c.view;
  }
  // The loop ended on the song info view, so these are that view's rows.
  EXPECT_EQ(Shown(), Rows{"(No songs loaded)"}) << "song info without a song: its name only";

  // A list whose songs are all gone.
  UseList({Home("gone.wav")}, "empty");
  Open(kListViewSongList);
  EXPECT_EQ(Shown(), Rows{"Bad or empty songlist '" + listpath_ + "' : 0 songs"});
  Open(kListViewPlayerInfo);
  // The player info view gives the list's file name alone, where the song list view above gives
  // the full path.
  EXPECT_EQ(Shown()[0], "Bad or empty 'empty.svf' : 0 songs");
}

TEST_F(ListViewsTest, PlayerInfoNamesTheListThePlaysAndTheBuffer) {
  UseList({songs_[0], songs_[1], songs_[2]});
  // The mark on song 1 and the count g_nplayed are set together, so the play state agrees with the
  // "1 plays" row.
  l_songrec[1] = 1;
  g_nplayed = 1;
  struct Case {
    int mode;
    std::string buffer;
  };
  std::snprintf(g_sets.vdiskfolder, sizeof g_sets.vdiskfolder, "%s", Home("vd").c_str());
  const Case cases[] = {
      {kBufferMemory, "Current buffer = 0.00 Mb"},
      {kBufferVirtualDisk, "Virtual Disk : '" + Home("vd") + "'"},
      {kBufferDirect, "Direct from disk (no buffer)"},
  };
  for (const Case& c : cases) {
    g_sets.buffermode = c.mode;
    Open(kListViewPlayerInfo);
    const Rows rows = Shown();
    // The range below takes six rows, so it needs at least that many; the seventh makes sure that
    // back() is a row beyond them.
    ASSERT_GE(rows.size(), 7u);
    // Just the first six rows and the last are pinned; the rows between them may change without
    // breaking this test.
    EXPECT_EQ(Rows(rows.begin(), rows.begin() + 6),
              (Rows{"'" + listpath_ + "'", "", "3 songs, 1 plays", "", c.buffer, ""}));
    EXPECT_EQ(rows.back(), "");
    EXPECT_EQ(Selected(), -1);
    EXPECT_EQ(headless::WindowTitle(WINDOWLIST), g_title + " Player Info");
  }
}

TEST_F(ListViewsTest, LoadedSongsViewAndItsButtonByBufferMode) {
  UseList({songs_[0], songs_[1], songs_[2]});
  Loaded(2);
  g_sets.buffermode = kBufferMemory;
  Open(kListViewLoaded);
  EXPECT_EQ(Shown(), (Rows{"s0.wav", "s1.wav", "s2.wav"}));
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(headless::ControlText(WINDOWLIST, ID_VIEWLOADED), "Load");
  EXPECT_TRUE(headless::ControlEnabled(WINDOWLIST, ID_VIEWLOADED));

  // g_nloaded is still 3 here. The buffer mode alone empties the view and disables its button.
  g_sets.buffermode = kBufferDirect;
  ShowView();
  EXPECT_EQ(Shown(), Rows{}) << "Direct mode lists no loaded songs";
  EXPECT_EQ(headless::ControlText(WINDOWLIST, ID_VIEWLOADED), "(Direct)");
  EXPECT_FALSE(headless::ControlEnabled(WINDOWLIST, ID_VIEWLOADED));
}

TEST_F(ListViewsTest, CurrentSongSelectedWhilePlayingUnlessTheUserScrolled) {
  UseList({songs_[0], songs_[1], songs_[2]});
  Loaded(1);
  g_playing = 1;
  Open(kListViewSongList);
  EXPECT_EQ(Selected(), 1) << "the song list opens on the current song";

  // The user moves down: the title that comes back after the key notice leaves the
  // selection where the user put it.
  std::size_t from = headless::Calls().size();
  // Bound keys run only with the keyboard switched on.
  g_sets.usekeyboard = 1;
  ASSERT_EQ(KeyDispatch('k'), 0);  // ScrollDown
  // Set by the scroll command. While it is 1, ShowViewAfterSong leaves the selection alone.
  EXPECT_EQ(g_listscrolled, 1);
  EXPECT_EQ(Selected(), 2);
  ShowViewAfterSong();
  EXPECT_EQ(Selected(), 2);
  // One selection since the mark, the user's move from row 1 to row 2; a jump back to the current
  // song would add a 1.
  EXPECT_EQ(Selections(from), std::vector<int>{2});

  // A new song clears the flag: its row is selected again.
  g_curloaded = 0;
  // Done by hand here in place of a song start. Changing g_curloaded alone would not be enough,
  // since the flag would still hold the selection on row 2.
  g_listscrolled = 0;
  ShowViewAfterSong();
  EXPECT_EQ(Selected(), 0);
  g_playing = 0;
}

TEST_F(ListViewsTest, EachStartedSongIsSelectedInTheSongList) {
  UseList({songs_[0], songs_[1], songs_[2]});
  Open(kListViewSongList);
  // Marked after the window is filled, so that the list below holds just what playing selected:
  // one row for each song, in order, with no repeats.
  const std::size_t from = headless::Calls().size();
  engine_test::Session s = Play();
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Selections(from), (std::vector<int>{0, 1, 2}));
}

// OnListWindowSingleClick takes a row counted from 1, or 0 to use the row now selected. A
// selection made by the program causes one such callback that is not a click, and exactly that one
// has to be ignored.
TEST_F(ListViewsTest, ProgramSelectionsAreSwallowedAndAClickIsRemembered) {
  UseList({songs_[0], songs_[1], songs_[2]});
  Loaded(1);
  g_playing = 1;
  Open(kListViewSongList);  // selects row 1 itself
  OnListWindowSingleClick(0);
  EXPECT_EQ(ListClickedSong(), "") << "the program's own selection is no click";

  headless::SetListSelection(WINDOWLIST, ID_LISTCTRL, 2);  // the user's
  // The same call as before now counts, because the program's single selection has been used up:
  // row 2 is selected, so the click is songs_[2].
  OnListWindowSingleClick(0);
  EXPECT_EQ(ListClickedSong(), songs_[2]);
  OnListWindowSingleClick(1);
  EXPECT_EQ(ListClickedSong(), songs_[0]);

  // With "Show path" the row itself is the song, also behind an index.
  Open(kListViewSongList, kListShowIndex | kListShowPath);
  // Each refill that selects the current song owes one ignored callback. Without this line the
  // click on row 3 would be swallowed instead.
  OnListWindowSingleClick(0);  // the program selected the current song again
  OnListWindowSingleClick(3);
  EXPECT_EQ(ListClickedSong(), songs_[2]);

  Open(kListViewLoaded);
  OnListWindowSingleClick(0);  // its selection of the current song
  OnListWindowSingleClick(1);
  EXPECT_EQ(ListClickedSong(), songs_[0]);
  g_playing = 0;
}

TEST_F(ListViewsTest, ClickThenSongInfoShowsThatSongOnceThenTheCurrentOne) {
  UseList({songs_[0], songs_[1], songs_[2]});
  Open(kListViewSongList);
  // Nothing is playing, so Open selected no row and there is no callback to swallow: this first
  // click counts. Row 2 from 1 is s1.wav.
  OnListWindowSingleClick(2);
  SwitchListView(kListViewSongInfo);
  EXPECT_EQ(svSetLoad(g_sets.listflags) & kListViewBits, kListViewSongInfo);
  Rows rows = Shown();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], "s1.wav");
  EXPECT_EQ(rows[1], "(on disk)");
  // 17,684 is 4410 frames of 4 bytes, 17,640, plus the 44 bytes of a WAV header.
  EXPECT_EQ(rows[2], "Size : 17,684 bytes");
  // Showing the info uses the click up, so the next switch falls back to the current song.
  EXPECT_EQ(ListClickedSong(), "");
  EXPECT_EQ(headless::WindowTitle(WINDOWLIST), g_title + " Song Info");

  // Again: no click any more, so the current song; here none is loaded.
  SwitchListView(kListViewSongInfo);
  EXPECT_EQ(Shown(), Rows{"(No songs loaded)"});

  // A loaded song in memory mode with the song memory taken reads "(loaded)".
  ASSERT_EQ(GetSongMem(), 0);
  Loaded(0);
  SwitchListView(kListViewSongInfo);
  rows = Shown();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[1], "(loaded)");
  g_sets.buffermode = kBufferDirect;
  SwitchListView(kListViewSongInfo);
  // The song is still in the group and the memory still taken; Direct mode alone changes the
  // answer.
  EXPECT_EQ(Shown()[1], "(on disk)");
}

// A song of the group larger than the song memory plays from its file: its info says so
// and is read from the file.
TEST_F(ListViewsTest, SongInfoOfASongPlayedFromItsFileReadsOnDisk) {
  UseList({songs_[0], songs_[1], songs_[2]});
  Open(kListViewSongList);
  ASSERT_EQ(GetSongMem(), 0);
  Loaded(1);
  // The flag goes by position in the group, so 1 matches the current song set by Loaded(1).
  // Without it, a current song in memory mode reads "(loaded)", as in the test before.
  g_loadedfromfile[1] = true;
  SwitchListView(kListViewSongInfo);
  Rows rows = Shown();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], "s1.wav");
  EXPECT_EQ(rows[1], "(on disk)");
  EXPECT_EQ(rows[2], "Size : 17,684 bytes");
}

TEST_F(ListViewsTest, ViewSwitchesDisableTheirButtonWhileTheyWork) {
  UseList({songs_[0]});
  // Starts on the view that comes last in the table, so each row is a real change of view.
  Open(kListViewPlayerInfo);
  struct Case {
    int32_t view;
    int button;
    const char* title;
  };
  const Case cases[] = {
      {kListViewSongList, ID_VIEWSONGLIST, " Song List"},
      {kListViewLoaded, ID_VIEWLOADED, " Songs Loaded"},
      {kListViewSongInfo, ID_VIEWSONGINFO, " Song Info"},
      {kListViewPlayerInfo, ID_VIEWPLAYERINFO, " Player Info"},
  };
  for (const Case& c : cases) {
    const std::size_t from = headless::Calls().size();
    SwitchListView(c.view);
    EXPECT_EQ(svSetLoad(g_sets.listflags) & kListViewBits, c.view);
    EXPECT_EQ(headless::WindowTitle(WINDOWLIST), g_title + c.title);
    std::vector<headless::Call> calls = headless::Calls();
    bool disabled = false, enabled = false;
    for (std::size_t i = from; i < calls.size(); ++i) {
      if (calls[i].id != c.button) continue;
      if (calls[i].name == "PushButtonDisable") disabled = true;
      // Enabling counts only after a disable was seen, so the order is checked too: an enable on
      // its own does not pass.
      if (calls[i].name == "PushButtonEnable" && disabled) enabled = true;
    }
    EXPECT_TRUE(disabled && enabled) << c.view;
    EXPECT_TRUE(headless::ControlEnabled(WINDOWLIST, c.button)) << c.view;
  }
}

TEST_F(ListViewsTest, ShowDirAndShowPathExcludeEachOtherShowIndexStays) {
  UseList({songs_[0]});
  Open(kListViewSongList, kListShowIndex | kListShowDir);
  // Turning the path on clears the directory bit and unticks its check, while the index bit stays
  // as it was.
  SetListShowPath(1);
  EXPECT_EQ(svSetLoad(g_sets.listflags) & (kListShowIndex | kListShowDir | kListShowPath),
            kListShowIndex | kListShowPath);
  EXPECT_EQ(headless::ControlValue(WINDOWLIST, ID_SHOWDIR), 0);
  EXPECT_EQ(Shown(), Rows{"00001 " + songs_[0]});
  SetListShowDir(1);
  EXPECT_EQ(svSetLoad(g_sets.listflags) & (kListShowDir | kListShowPath), kListShowDir);
  EXPECT_EQ(headless::ControlValue(WINDOWLIST, ID_SHOWPATH), 0);
  // With the index gone and the path already cleared by the line above, the directory form is what
  // remains.
  SetListShowIndex(0);
  EXPECT_EQ(Shown(), Rows{"Jazz/s0.wav"});
}

TEST_F(ListViewsTest, NothingIsWrittenWithoutTheListWindow) {
  UseList({songs_[0]});
  DoWindowList(0);
  ASSERT_FALSE(WindowExists(WINDOWLIST));
  g_sets.listflags = kListViewSongList;
  // Marked after the window is closed, so that calls from closing it are not counted.
  const std::size_t from = headless::Calls().size();
  ShowView();
  ShowViewAfterSong();
  SelectCurrentSong();
  OnListWindowSingleClick(1);
  SwitchListView(kListViewPlayerInfo);
  // Calls on other windows are allowed; the rule is that nothing addresses the List window while
  // it does not exist.
  for (std::size_t i = from; i < headless::Calls().size(); ++i)
    EXPECT_EQ(headless::Calls()[i].window == WINDOWLIST, false) << headless::Calls()[i].name;
}

}  // namespace
