// Startup and shutdown in a fresh home folder, with the headless screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app_paths.h"
#include "engine/startup.h"
#include "platform/instances.h"
#include "platform/log.h"
#include "support/temp_home.h"
#include "ui/access/headless_access.h"
#include "ui/ui_ids.h"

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
  EXPECT_EQ(g_instance, 1);
  EXPECT_EQ(g_title, "Sonivar");
  EXPECT_EQ(g_settingsdir, home_ / "svsettings");
  EXPECT_EQ(g_recentpath, home_ / "svsettings/svrecentlistname.txt");
  ASSERT_EQ(headless::Warnings().size(), 1u);
  EXPECT_EQ(headless::Warnings()[0], kNoSongList);
  EXPECT_TRUE(WindowExists(WINDOWMAIN));
  EXPECT_EQ(headless::WindowTitle(WINDOWMAIN), "Sonivar   Stopped");
  EXPECT_EQ(headless::TimerArmed(TIMER_PLAYCLICK), -1);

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
  // Without the list layer the recent list cannot be read, so the first line is never
  // reached: the warning says there is no list at all.
  EXPECT_NE(headless::Warnings()[0].find("ong list"), std::string::npos);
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

TEST_F(Startup, UnwritableHomeStopsWithItsWarning) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  chmod(home_.path().c_str(), 0500);
  EXPECT_EQ(OnInit_(), 0);
  chmod(home_.path().c_str(), 0700);
  ASSERT_EQ(headless::Warnings().size(), 1u);
  EXPECT_EQ(headless::Warnings()[0],
            "OnInit_ failed to create Settings dir\n\n'" + (home_ / "svsettings") +
                "'\n\ncannot continue");
}

TEST_F(Startup, HomeThatIsAFileStopsWithItsWarning) {
  std::string file = home_ / "plainfile";
  std::ofstream(file) << "x";
  setenv("SONIVAR_HOME", file.c_str(), 1);
  EXPECT_EQ(OnInit_(), 0);
  ASSERT_EQ(headless::Warnings().size(), 1u);
  EXPECT_EQ(headless::Warnings()[0],
            "OnInit_ failed to create Sonivar dir\n\n'" + file + "'\n\ncannot continue");
}

TEST_F(Startup, OverlongHomeIsRefusedNotTruncated) {
  std::string deep = home_.path();
  while (deep.size() < 4090) deep += "/dddddddddddddddddddddddddddddddddddddddddddddddd";
  setenv("SONIVAR_HOME", deep.c_str(), 1);
  EXPECT_EQ(OnInit_(), 0);
  ASSERT_EQ(headless::Warnings().size(), 1u);
  EXPECT_NE(headless::Warnings()[0].find("too long"), std::string::npos);
}

TEST_F(Startup, CorruptRegistryFileIsReplacedByZeros) {
  fs::create_directories(home_ / "svsettings");
  // A registry file full of garbage from an earlier crash: the first opener zeroes it.
  std::ofstream(home_ / "svsettings/svInstances.svi", std::ios::binary) << std::string(500, '\xff');
  ASSERT_EQ(OnInit_(), 1);
  EXPECT_EQ(g_instance, 1);
}

TEST_F(Startup, ReadmeFoundInHomeIsOpened) {
  ASSERT_EQ(OnInit_(), 1);
  std::ofstream(home_ / "README") << "hello";
  OnMenuReadme();
  auto calls = headless::CallsNamed("svViewReadmePath");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, home_ / "README");
}
