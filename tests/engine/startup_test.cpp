// Startup and shutdown in a fresh home folder, with the headless screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app_paths.h"
#include "core/player_state.h"
#include "engine/startup.h"
#include "platform/instances.h"
#include "platform/log.h"
#include "support/headless_access.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;

namespace {

const char kNoSongList[] =
    "No song list.\n\nMake one with the 'Make Song List' menu\nor\nDrop files on the Sonivar "
    "icon or window.";

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    g_argc = 1;
    g_argv = argv_;
  }
  void TearDown() override { svStartupResetForTest(); }

  TempHome home_;
  char prog_[16] = "sonivar";
  char* argv_[2] = {prog_, nullptr};
};

std::string LogText(const TempHome& home) {
  std::ifstream in(home / "svLog.txt");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(Startup, FirstRunInEmptyHomeCreatesFoldersAndWarnsNoList) {
  ASSERT_EQ(OnInit_(), 1);
  for (const char* dir : {"svsettings", "svsonglists", "svfileout"})
    EXPECT_TRUE(fs::is_directory(home_ / dir)) << dir;
  EXPECT_TRUE(fs::is_regular_file(home_ / "svsettings/svkeybindings.txt"));
  EXPECT_EQ(g_instance, 1);
  EXPECT_EQ(g_title, "Sonivar");
  EXPECT_EQ(g_settingsdir, home_ / "svsettings");
  EXPECT_EQ(g_recentpath, home_ / "svsettings/svrecentlistname.txt");
  ASSERT_EQ(headless::Warnings().size(), 1u);
  EXPECT_EQ(headless::Warnings()[0], kNoSongList);
  EXPECT_TRUE(WindowExists(WINDOWMAIN));
  EXPECT_EQ(headless::WindowTitle(WINDOWMAIN), "Sonivar   Stopped");
  EXPECT_EQ(headless::TimerArmed(TIMER_PLAYCLICK), -1);
  // The factory settings are also what the reset commands restore.
  EXPECT_STREQ(g_savedsets.eqpresets[0].name, "Rock");
  EXPECT_EQ(std::memcmp(&g_savedsets, &g_sets, sizeof g_sets), 0);

  svShutdown();
  EXPECT_FALSE(WindowExists(WINDOWMAIN));
  // The registry slot is free again: a new registration gets instance 1.
  EXPECT_EQ(InstanceInit(), 1);
  InstanceClearThis();
}

TEST_F(Startup, RecentListThatVanishedWarnsWithItsPath) {
  fs::create_directories(home_ / "svsettings");
  std::string missing = home_ / "svsonglists/gone.svf";
  std::ofstream(home_ / "svsettings/svrecentlistname.txt") << missing << "\n";
  ASSERT_EQ(OnInit_(), 1);
  ASSERT_EQ(headless::Warnings().size(), 1u);
  EXPECT_EQ(headless::Warnings()[0],
            "Songlist not found :\n\n'" + missing +
                "'\n\nOpen a song list with the 'Open Song List' menu\nor\nMake one with the "
                "'Make Song List' menu\nor\nDrop files on the Sonivar icon or window.");
  // Startup goes on with the default settings, stopped.
  EXPECT_TRUE(WindowExists(WINDOWMAIN));
  EXPECT_EQ(headless::WindowTitle(WINDOWMAIN), "Sonivar   Stopped");
  EXPECT_EQ(g_songlistpath[0], '\0');
}

// A song named on the command line that is not there makes a list without a playable
// song: the window still comes up whole, from the default settings, with the keys on.
TEST_F(Startup, MissingSongArgumentStartsFromTheDefaultSettings) {
  char missing[] = "/no/such/folder/nothing_here.flac";
  char* argv[] = {prog_, missing, nullptr};
  g_argc = 2;
  g_argv = argv;
  ASSERT_EQ(OnInit_(), 1);
  ASSERT_TRUE(WindowExists(WINDOWMAIN));
  EXPECT_EQ(g_sets.mainw[0], 312);
  EXPECT_EQ(g_sets.mainh[0], 336);
  EXPECT_EQ(g_sets.usekeyboard, 1);
  EXPECT_EQ(g_nsongs, 0);
  svShutdown();
}

// A playlist on the command line: its songs make the dropped-files list, made current.
TEST_F(Startup, PlaylistArgumentMakesAListOfItsSongs) {
  fs::create_directories(home_ / "music");
  for (const char* song : {"a.mp3", "b.ogg"}) std::ofstream(home_ / (std::string("music/") + song)) << "song";
  const std::string playlist = home_ / "music/mix.m3u";
  std::ofstream(playlist) << "#EXTM3U\r\n#EXTINF:3,B\r\nb.ogg\r\nhttp://r.example/x\r\na.mp3\r\n";
  std::string arg = playlist;
  char* argv[] = {prog_, arg.data(), nullptr};
  g_argc = 2;
  g_argv = argv;
  ASSERT_EQ(OnInit_(), 1);
  EXPECT_EQ(std::string(g_songlistpath), home_ / "svsettings/svdrop.svf");
  EXPECT_EQ(g_nsongs, 2);
  std::ifstream list(g_songlistpath);
  std::string first, second;
  std::getline(list, first);
  std::getline(list, second);
  EXPECT_EQ(first, home_ / "music/b.ogg");
  EXPECT_EQ(second, home_ / "music/a.mp3");
  EXPECT_NE(LogText(home_).find("ReadPlaylist 1 entry of '" + playlist + "' skipped: not found or not local"),
            std::string::npos);
  svShutdown();
}

TEST_F(Startup, SecondInstanceGetsItsOwnFolderAndTitle) {
  ASSERT_EQ(OnInit_(), 1);
  ASSERT_EQ(InstanceSet(32, 1), 0);  // multiple instances allowed
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    headless::Reset();
    int ok = OnInit_();
    int code = ok == 1 && g_instance == 2 && g_title == "Sonivar2" &&
                       g_settingsdir == home_ / "svsettings2" &&
                       g_keybindingspath == home_ / "svsettings/svkeybindings.txt" &&
                       g_instancepath == home_ / "svsettings/svInstances.svi"
                   ? 0
                   : 1;
    svShutdown();
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::is_directory(home_ / "svsettings2"));
}

TEST_F(Startup, SecondInstanceRefusedWhenNotAllowed) {
  ASSERT_EQ(OnInit_(), 1);
  ASSERT_EQ(InstanceSet(32, 0), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    headless::Reset();
    int ok = OnInit_();
    bool nowarning = headless::Warnings().empty();
    _exit(ok == 0 && nowarning ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(LogText(home_).find("Multiple instances not allowed, cannot continue"),
            std::string::npos);
}

// A folder the startup needs is blocked by a plain file of the same name: each stops
// the startup with its own warning, also when running as root.
TEST_F(Startup, BlockedFolderStopsWithItsWarning) {
  struct Case {
    const char* blocked;  // name under the home folder made a plain file; "" the home
    const char* warning;  // format with the blocked path
  };
  const Case cases[] = {
      {"", "OnInit_ failed to create Sonivar dir\n\n'%s'\n\ncannot continue"},
      {"svsettings", "OnInit_ failed to create Settings dir\n\n'%s'\n\ncannot continue"},
      {"svsonglists", "OnInit_ failed to create SongLists dir\n\n'%s'\n\ncannot continue"},
      {"svfileout", "OnInit_ failed to create FileOut dir\n\n'%s'\n\ncannot continue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    TempHome home;
    std::string blocked = *c.blocked ? home / c.blocked : home / "plainfile";
    std::ofstream(blocked) << "x";
    if (!*c.blocked) setenv("SONIVAR_HOME", blocked.c_str(), 1);
    headless::Reset();
    EXPECT_EQ(OnInit_(), 0);
    char expected[8192];
    std::snprintf(expected, sizeof expected, c.warning, blocked.c_str());
    ASSERT_EQ(headless::Warnings().size(), 1u);
    EXPECT_EQ(headless::Warnings()[0], expected);
    svStartupResetForTest();
    // A startup that stopped after registering gave its registry slot back.
    if (std::string(c.blocked) == "svsonglists") {
      EXPECT_EQ(InstanceInit(), 1);
      InstanceClearThis();
    }
  }
}

// A home path too long for the program's own file paths is refused, never cut: when it
// does not even fit a path buffer the home folder cannot be found at all.
TEST_F(Startup, OverlongHomeIsRefusedNotTruncated) {
  struct Case {
    std::size_t length;
    const char* warning;
  };
  const Case cases[] = {
      {4060, "OnInit_ home folder path too long"},
      {4200, "OnInit_ svgetsonivardir failed, cannot continue"},
  };
  for (const Case& c : cases) {
    std::string deep = home_.path();
    deep += "/";
    deep.append(c.length - deep.size(), 'd');
    setenv("SONIVAR_HOME", deep.c_str(), 1);
    headless::Reset();
    EXPECT_EQ(OnInit_(), 0);
    ASSERT_EQ(headless::Warnings().size(), 1u);
    EXPECT_EQ(headless::Warnings()[0].rfind(c.warning, 0), 0u) << headless::Warnings()[0];
  }
}

TEST_F(Startup, CorruptRegistryFileIsReplacedByZeros) {
  fs::create_directories(home_ / "svsettings");
  // A registry file full of garbage from an earlier crash: the first opener zeroes it.
  std::ofstream(home_ / "svsettings/svInstances.svi", std::ios::binary) << std::string(500, '\xff');
  ASSERT_EQ(OnInit_(), 1);
  EXPECT_EQ(g_instance, 1);
}

// The user guide beside the program in the build tree (where it is run from there),
// and in <prefix>/share/sonivar beside the installed program's bin folder.
TEST_F(Startup, ReadmeIsTheGuideOfTheBuildTreeOrTheInstall) {
  ASSERT_EQ(OnInit_(), 1);
  const fs::path prefix = home_ / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/sonivar");
  std::ofstream(prefix / "share/sonivar/README") << "installed";
  struct Case {
    const char* name;
    std::string bindir, opened;
  } cases[] = {
      {"build tree", SV_PROGRAM_DIR, std::string(SV_PROGRAM_DIR) + "/README"},
      {"installed", (prefix / "bin").string(), (prefix / "bin/../share/sonivar/README").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless::Reset();
    g_startcwd = home_ / "svsonglists";
    l_bindir = c.bindir;
    OnMenuReadme();
    auto calls = headless::CallsNamed("svViewReadmePath");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, c.opened);
  }
  std::ifstream copy(std::string(SV_PROGRAM_DIR) + "/README", std::ios::binary);
  std::ifstream guide(SV_GUIDE_FILE, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}),
            std::string(std::istreambuf_iterator<char>(guide), {}));
}

TEST_F(Startup, ReadmeFoundInHomeIsOpened) {
  ASSERT_EQ(OnInit_(), 1);
  std::ofstream(home_ / "README") << "hello";
  OnMenuReadme();
  auto calls = headless::CallsNamed("svViewReadmePath");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, home_ / "README");
}
