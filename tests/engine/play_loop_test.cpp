// Pieces of the play loop on their own: the song's thread by type, the seek dispatch,
// the limiter display, the busy bracket, the first song list at startup and Quit after
// the stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/controls_busy.h"
#include "engine/player_output.h"
#include "core/song_types.h"
#include "engine/transport.h"
#include "engine_fixture.h"
#include "output/output.h"
#include "settings/default_settings.h"

namespace fs = std::filesystem;
using namespace engine_test;

namespace {

class PlayLoopParts : public EngineTest {};

}  // namespace

TEST_F(PlayLoopParts, LaunchPlayThreadByType) {
  std::vector<std::string> songs = MakeSongs(1);
  WriteSized(Home("Track01.cda"), 10);
  struct Case {
    std::string path;
    int mode;
    int highpriority;
    int rc;
    int fromfile;
    int priority;  // g_state.highpriority
  };
  const Case cases[] = {
      {Home("x.txt"), kBufferMemory, 0, -1, -1, -1},  // unknown type: nothing is set
      {Home("list.svf"), kBufferMemory, 0, 1, 0, -1},  // a song list is not played
      {Home("Track01.cda"), kBufferMemory, 0, 0, 1, 2},  // a CD track is read from the drive
      {songs[0], kBufferMemory, 0, 0, 0, 1},
      {songs[0], kBufferDirect, 1, 0, 1, 1},
      {songs[0], kBufferVirtualDisk, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " mode " + std::to_string(c.mode));
    g_sets.buffermode = c.mode;
    g_sets.highpriority = c.highpriority;
    g_state.fromfile = -1;
    g_state.highpriority = -1;
    g_state.stop = 0;
    EXPECT_EQ(LaunchPlayThread(c.path.c_str()), c.rc);
    EXPECT_EQ(g_state.fromfile, c.fromfile);
    EXPECT_EQ(g_state.highpriority, c.priority);
    if (c.rc != 0) continue;
    EXPECT_STREQ(g_state.path, c.path.c_str());
    EXPECT_EQ(g_state.type, GetSongType(c.path.c_str()));
    ASSERT_NE(g_state.thread, nullptr);
    // The thread ends by itself (the song is not loaded in memory mode, or has no
    // output to go to when read from its file).
    while ((g_state.stop.load() & kStopThreadEnded) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    svThreadJoin();
    svOutputClose(0);
    g_state.thread = nullptr;
  }
}

// A seek is asked for once until the engine clears g_seekbusy; a type that cannot seek
// leaves it clear.
TEST_F(PlayLoopParts, SeekSongDispatchesByType) {
  g_state.type = 4;  // WMA: no seek
  g_seekbusy = 0;
  SeekSong(1000);
  EXPECT_EQ(g_seekbusy, 0);
  g_state.type = 7;  // WAV: a request (refused here, no WAV song is open)
  SeekSong(1000);
  EXPECT_EQ(g_seekbusy, 1);
}

TEST_F(PlayLoopParts, LimiterDisplayShowsTheGainAndAsksForAReset) {
  struct Case {
    int mode;          // limitermode
    int type;          // song type
    double level;      // g_state.level
    int limiterlevel;  // slider 0..64, 32 = 0 dB
    const char* shown; // label of the limiter button, nullptr: not shown
    bool reset;        // the reset value was written for the MP3 play thread
  };
  const Case cases[] = {
      {6, 2, 0.5, 32, "-6.0", false},
      {6, 0, 1.0, 32, "0.0", false},
      {6, 1, 0.05, 32, "-26.0", true},
      {6, 2, 0.2, 20, "-14.0", false},  // -14 dB - 6 dB = -20 dB: not below -20
      {6, 2, 0.19, 19, "-14.4", true},  // -14.4 dB - 6.5 dB
      {6, 2, 0.19, 19, nullptr, false},  // the same level again: nothing new to show
      {4, 2, 0.3, 32, nullptr, false},   // limiter off
      {6, 7, 0.4, 32, nullptr, false},   // not MPEG audio
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    g_sets.limitermode = c.mode;
    g_sets.limiterlevel = c.limiterlevel;
    g_state.type = c.type;
    g_state.level = c.level;
    std::size_t before = headless::CallsNamed("CheckBoxSetDescriptor").size();
    UpdateLimiterDisplay();
    auto calls = headless::CallsNamed("CheckBoxSetDescriptor");
    if (c.shown == nullptr) {
      EXPECT_EQ(calls.size(), before);
    } else {
      ASSERT_EQ(calls.size(), before + 1);
      EXPECT_EQ(calls.back().id, ID_LIMIT);
      EXPECT_EQ(calls.back().text, c.shown);
    }
    EXPECT_EQ(g_state.level.load(), c.reset ? kLimiterResetLevel : c.level);
  }
}

// The busy bracket switches its controls, does nothing while playing, and clears the
// stop request for the run.
TEST_F(PlayLoopParts, ControlsBusyAndIdleSwitchTheSet) {
  g_stopall = 1;
  ControlsBusy();
  EXPECT_EQ(g_stopall, 0);
  EXPECT_FALSE(headless::ControlEnabled(WINDOWMAIN, ID_PLAY));
  EXPECT_FALSE(headless::ControlEnabled(WINDOWMAIN, ID_OUTPUT));
  EXPECT_FALSE(headless::ControlEnabled(WINDOWMAIN, ID_BUFFERMODE));
  for (int item : {MENU_PLAY, MENU_PLAYCD, MENU_EJECTCD, MENU_SETVDISK, MENU_FACTORYSETTINGS,
                   MENU_DEFAULTSETTINGS, MENU_SAVEDSETTINGS, MENU_OPENLIST, MENU_MAKELIST,
                   MENU_SAVELISTAS, MENU_PLAYFILES, MENU_OPENRECENT, MENU_MAKECATALOG})
    EXPECT_FALSE(headless::MenuItemEnabled(item)) << item;
  EXPECT_TRUE(headless::MenuItemEnabled(MENU_STOP));
  g_playing = 1;
  ControlsIdle();
  EXPECT_FALSE(headless::ControlEnabled(WINDOWMAIN, ID_PLAY));
  g_playing = 0;
  ControlsIdle();
  EXPECT_TRUE(headless::ControlEnabled(WINDOWMAIN, ID_PLAY));
  EXPECT_TRUE(headless::MenuItemEnabled(MENU_MAKECATALOG));
}

// Quit while playing: the shutdown runs once the player has stopped.
TEST_F(PlayLoopParts, QuitAfterTheStopShutsDown) {
  UseList(MakeSongs(2));
  Session s = Play([](Session& s) {
    if (s.started.size() == 1 && g_stopall == 0) DoQuit();
  });
  ASSERT_TRUE(s.finished);
  EXPECT_TRUE(svShutdownDone());
  EXPECT_FALSE(WindowExists(WINDOWMAIN));
}

// ---- The first song list at startup ----------------------------------------------------------

namespace {

class FirstList : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    ResetEngine();
    device_.autocomplete = true;
    svSoundDeviceUse(&device_);
  }
  void TearDown() override {
    svStartupResetForTest();
    svSoundDeviceUse(nullptr);
    g_songlistfile.reset();
    ResetEngine();
  }

  // Starts the program with the given arguments.
  int Start(std::vector<std::string> args) {
    args_ = std::move(args);
    args_.insert(args_.begin(), "sonivar");
    argv_.clear();
    for (std::string& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    g_argc = static_cast<int>(args_.size());
    g_argv = argv_.data();
    return OnInit_();
  }

  TempHome home_;
  FakeSoundDevice device_;
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

}  // namespace

// Song files named on the command line become the dropped-files list and play at once.
TEST_F(FirstList, FileArgumentsBecomeTheDropListAndPlay) {
  std::string a = home_ / "a.wav", b = home_ / "b.wav";
  WriteWav(a, 3000, 0);
  WriteWav(b, 3000, 1);
  ASSERT_EQ(Start({a, b}), 1);
  EXPECT_EQ(std::string(g_songlistpath), g_droplistpath);
  EXPECT_EQ(g_nsongs, 2);
  EXPECT_TRUE(WindowExists(WINDOWMAIN));
  ASSERT_EQ(headless::TakeTimer(TIMER_PLAYCLICK), 100);
  // The auto-play timer clicks Play, which starts the play timer.
  EXPECT_TRUE(headless::Warnings().empty());
  g_sets.eqflags = 0;
  g_sets.logflags = 0;
  g_sets.looplist = 0;  // once through, then stop
  OnButtonPlay();
  for (int step = 0; step < 10000 && headless::TakeTimer(TIMER_PLAYLOOP) >= 0; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    OnTimerPlay();
  }
  EXPECT_EQ(g_playstate, kPlayStopped);
  std::vector<uint8_t> stream = device_.stream();
  EXPECT_EQ(SongsInStream(stream.data(), stream.size()), (std::vector<int>{0, 1}));
}

TEST_F(FirstList, ArgumentsThatMakeNoListLeaveThePlayerStopped) {
  std::ofstream(home_ / "notes.txt") << "not a song";
  ASSERT_EQ(Start({home_ / "notes.txt"}), 1);
  EXPECT_TRUE(WindowExists(WINDOWMAIN));
  EXPECT_EQ(headless::TimerArmed(TIMER_PLAYCLICK), -1);
  EXPECT_EQ(headless::WindowTitle(WINDOWMAIN), "Sonivar   ");
}

// The most recent list with "Auto Start": playing starts through the auto-play timer
// when the output is the sound device, not when it is a file.
TEST_F(FirstList, AutoStartArmsThePlayClickForTheSoundDeviceOnly) {
  for (int output : {0, 3}) {
    SCOPED_TRACE(output);
    TempHome home;
    std::string song = home / "a.wav", list = home / "svsonglists/mine.svf";
    WriteWav(song, 100, 0);
    fs::create_directories(home / "svsonglists");
    fs::create_directories(home / "svsettings");
    std::ofstream(list) << song << "\n";
    std::ofstream(home / "svsettings/svrecentlistname.txt") << list << "\n";
    FactorySettings();
    g_sets.autostart = 1;
    g_sets.output = output;
    std::ofstream(home / "svsettings/svdefault.svs", std::ios::binary)
        .write(reinterpret_cast<const char*>(&g_sets), sizeof g_sets);
    headless::Reset();
    ASSERT_EQ(Start({}), 1);
    EXPECT_EQ(std::string(g_songlistpath), list);
    EXPECT_EQ(headless::TimerArmed(TIMER_PLAYCLICK), output == 0 ? 100 : -1);
    EXPECT_EQ(headless::WindowTitle(WINDOWMAIN),
              output == 0 ? "Sonivar" : "Sonivar mine  Stopped");
    svStartupResetForTest();
  }
}
