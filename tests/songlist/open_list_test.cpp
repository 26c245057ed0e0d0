// Opening song lists, the change-list timer, the recent-lists file.
#include "engine/list_commands.h"
#include "songlist/lists_fixture.h"
#include "songlist/open_list.h"
#include "songlist/recent_lists.h"

namespace {

class OpenList : public ListsTest {
 protected:
  // A list of three existing songs and one vanished one.
  std::string ThreeSongList(const std::string& name = "three.svf") {
    std::vector<std::string> s = Songs({"a.mp3", "b.mp3", "c.mp3"});
    return List(name, {"# my list", s[0], Home("gone.mp3"), s[1], s[2]});
  }
  static std::string RecentText() { return Read(g_recentpath); }
};

TEST_F(OpenList, CountsPlayableSongsAndCreatesTheSettingsFile) {
  const std::string list = ThreeSongList();
  SetCurrentList(list);
  ASSERT_EQ(OpenSongList(), 0);
  EXPECT_EQ(g_nsongs, 3);
  EXPECT_TRUE(g_songlistfile != nullptr);
  EXPECT_TRUE(LogHas("OpenSongList file not playable or not found: '" + Home("gone.mp3") + "'"));
  EXPECT_EQ(g_settingspath, g_settingsdir + "/three.svs");
  EXPECT_EQ(Size(g_settingspath), 3 * 2 + kSettingsRecordSize);
  EXPECT_EQ(l_songrec, (std::vector<uint16_t>{0, 0, 0}));
}

TEST_F(OpenList, ListWithoutSongsForgetsThePreviousMarks) {
  l_songrec = {1, 1, 1, 1, 1, 1, 1};
  g_nplayed = 7;
  SetCurrentList(List("none.svf", {Home("gone.mp3")}));
  EXPECT_EQ(OpenSongList(), 3);
  EXPECT_TRUE(LogHas("OpenSongList no playable songs in song list '" + Home("none.svf") + "'"));
  EXPECT_EQ(g_nsongs, 0);
  EXPECT_EQ(g_nplayed, 0);
  EXPECT_TRUE(l_songrec.empty());
  EXPECT_TRUE(g_songlistfile == nullptr);

  // The Audio CD list without a disc is still a good list.
  l_songrec = {1};
  g_nplayed = 1;
  Write(g_cdalistpath, "D:/Track01.cda\n");
  SetCurrentList(g_cdalistpath);
  EXPECT_EQ(OpenSongList(), 0);
  EXPECT_EQ(g_nplayed, 0);
  EXPECT_TRUE(l_songrec.empty());
}

TEST_F(OpenList, ShiftKeepsTheSettingsAndTakesOnlyThePlayMarks) {
  const std::string list = ThreeSongList();
  SetCurrentList(list);
  ASSERT_EQ(OpenSongList(), 0);
  l_songrec = {1, 0, 2};
  g_savedsets.random = 1;
  ASSERT_EQ(SaveSettings(), 0);

  g_sets.random = 0;
  g_sets.buffersize = 77;
  ShowMainWindow();
  headless::SetShiftDown(true);
  ASSERT_EQ(OpenSongList(), 0);
  EXPECT_EQ(g_sets.random, 0);
  EXPECT_EQ(g_sets.buffersize, 77);
  EXPECT_EQ(g_savedsets.random, 1);  // the file's settings are the saved image
  EXPECT_EQ(l_songrec, (std::vector<uint16_t>{1, 0, 2}));
  EXPECT_EQ(g_nplayed, 2);
}

TEST_F(OpenList, ChangeLaterGoesThroughTheTimers) {
  const std::string list = ThreeSongList();
  ShowMainWindow();
  ChangeSongListLater(list.c_str());
  EXPECT_EQ(headless::TakeTimer(TIMER_LISTCHANGE), 100);
  EXPECT_EQ(headless::TakeTimer(TIMER_STOPCLICK), -1);
  EXPECT_STREQ(g_songlistpath, "");  // nothing changes before the timer

  g_playing = 1;
  g_playstate = kPlayPlaying;
  ChangeSongListLater(list.c_str());
  EXPECT_EQ(headless::TakeTimer(TIMER_STOPCLICK), 100);
  EXPECT_EQ(headless::TakeTimer(TIMER_LISTCHANGE), 3000);

  // The player has not stopped yet when the timer expires: the change waits.
  OnTimerListChange();
  EXPECT_EQ(headless::TakeTimer(TIMER_LISTCHANGE), 100);
  EXPECT_STREQ(g_songlistpath, "");

  g_playing = 0;
  g_playstate = kPlayStopped;
  g_request = 0;
  OnTimerListChange();
  EXPECT_STREQ(g_songlistpath, list.c_str());
  EXPECT_EQ(g_request, 1);
  EXPECT_EQ(g_nsongs, 3);
  EXPECT_EQ(headless::TakeTimer(TIMER_PLAYCLICK), 100);  // output to the sound device
  EXPECT_EQ(RecentText(), list + "\n");
}

TEST_F(OpenList, ChangeNowAtStartupMakesTheWindowAndNoAutoPlayForFileOutput) {
  struct Case {
    bool good;
    int32_t output;
    int result, playclick;
  };
  const Case cases[] = {{true, 0, 0, 100}, {true, 3, 0, -1}, {false, 0, 1, -1}};
  const std::string list = ThreeSongList();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.good ? "good list" : "missing list");
    headless::Reset();
    // A new settings file starts from the default settings, which choose the output.
    std::filesystem::remove(g_settingsdir + "/three.svs");
    FactorySettings();
    g_sets.output = c.output;
    ASSERT_EQ(SaveSettingsAsDefault(), 0);
    const std::string path = c.good ? list : Home("missing.svf");
    if (!c.good) g_sets.buffersize = 99;  // the default settings replace this
    EXPECT_EQ(ChangeSongListNow(path.c_str()), c.result);
    EXPECT_TRUE(WindowExists(WINDOWMAIN));
    EXPECT_EQ(headless::TimerArmed(TIMER_PLAYCLICK), c.playclick);
    EXPECT_EQ(g_sets.output, c.output);
    if (!c.good) {
      EXPECT_EQ(g_sets.buffersize, 16);
      EXPECT_TRUE(LogHas("ChangeSongList OpenSongList failed on '" + path + "'"));
    }
  }
}

TEST_F(OpenList, RecentListsKeepTenMostRecentFirst) {
  std::vector<std::string> lists;
  for (int i = 0; i < 11; ++i) {
    lists.push_back(List("l" + std::to_string(i) + ".svf", {Songs({"r.mp3"})[0]}));
    ASSERT_EQ(ChangeSongList(lists.back().c_str()), 0);
  }
  std::vector<std::string> lines = FileLines(g_recentpath);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.front(), lists[10]);
  EXPECT_EQ(lines.back(), lists[1]);  // the oldest one is gone

  // A list already in the file moves to the front.
  ASSERT_EQ(UpdateRecent(lists[5].c_str()), 0);
  lines = FileLines(g_recentpath);
  EXPECT_EQ(lines[0], lists[5]);
  EXPECT_EQ(lines[1], lists[10]);
  EXPECT_EQ(lines.size(), 10u);

  // The first entry again: the file is not rewritten (a rewrite would drop the line
  // of the vanished list).
  Write(g_recentpath, lists[5] + "\n" + Home("vanished.svf") + "\n");
  headless::Reset();
  ASSERT_EQ(UpdateRecent(lists[5].c_str()), 0);
  EXPECT_EQ(RecentText(), lists[5] + "\n" + Home("vanished.svf") + "\n");
  EXPECT_TRUE(headless::CallsNamed("RecentMenuRefresh").empty());

  // Open Recent counts only the lists that still exist.
  std::vector<std::string> entries;
  ASSERT_EQ(GetRecent(&entries), 0);
  EXPECT_EQ(entries, (std::vector<std::string>{lists[5]}));
  OnMenuOpenRecent(1);  // no such entry
  EXPECT_STREQ(g_songlistpath, lists[10].c_str());
  OnMenuOpenRecent(0);
  EXPECT_STREQ(g_songlistpath, lists[5].c_str());
}

TEST_F(OpenList, RecentListNameFromTheFirstLine) {
  struct Case {
    const char* content;  // nullptr: no file
    int result;
    const char* log;
  };
  const Case cases[] = {
      {nullptr, 1, "GetRecentSongListName svfopen '"},
      {"\n\r\n", 2, "GetRecentSongListName svfgets '"},
      {"/lists/first.svf\r\n/lists/second.svf\n", 0, nullptr},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(g_recentpath);
    if (c.content) Write(g_recentpath, c.content);
    SetCurrentList("/stale.svf");
    EXPECT_EQ(GetRecentSongListName(), c.result);
    if (c.log) {
      EXPECT_TRUE(LogHas(c.log + g_recentpath + "'"));
      EXPECT_STREQ(g_songlistpath, "");
    } else {
      EXPECT_STREQ(g_songlistpath, "/lists/first.svf");
    }
  }
}

TEST_F(OpenList, OpenSongListMenuTakesTheChosenList) {
  const std::string list = ThreeSongList();
  ShowMainWindow();
  headless::ScriptFileDialog(list);
  OnMenuOpenSongList();
  EXPECT_STREQ(g_songlistpath, list.c_str());
  auto dialogs = headless::CallsNamed("FileDialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, "Open a song list");

  headless::ScriptFileDialog(std::nullopt);
  OnMenuOpenSongList();
  EXPECT_STREQ(g_songlistpath, list.c_str());
}

}  // namespace
