// The common fixture of the song-list and settings tests: a fresh home folder with the
// program's folders and file paths, the log in it, factory settings, no current list,
// no CD drive, and the headless screen.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "cd/cd_drives.h"
#include "platform/app_paths.h"
#include "core/player_state.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "support/headless_access.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/default_settings.h"
#include "settings/replacing_file.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "songlist/open_list.h"
#include "support/home_paths.h"
#include "support/log_lines.h"
#include "support/temp_home.h"

class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    const std::string home = home_.path();
    SetPathsForTestHome(home);
    g_title = "Sonivar";
    g_instance = 2;  // not instance 1: the instance registry is left alone
    svLocksSetDir(home);
    svLogSetPath(home + "/svLog.txt");
    svLogSetInstance(2);
    svLogClear();
    g_logoff = 0;

    g_songlistpath[0] = '\0';
    CloseSongListFile();
    g_nsongs = 0;
    g_nplayed = 0;
    l_songrec.clear();
    g_settingspath.clear();
    g_lastloadedpath.clear();
    g_playing = 0;
    g_playstate = kPlayStopped;
    g_stopall = 0;
    g_nloaded = 0;
    g_cddrivecount = 0;
    std::memset(static_cast<void*>(g_cddrives), 0, sizeof g_cddrives);
    g_sets = Settings{};
    FactorySettings();
    g_savedsets = g_sets;
    ReplacingFileStopBeforeRenameForTest(false);
  }
  void TearDown() override {
    CloseSongListFile();
    ReplacingFileStopBeforeRenameForTest(false);
    g_cddrivecount = 0;
  }

  // ---- Files ----------------------------------------------------------------------
  std::string Home(const std::string& name) const { return home_ / name; }
  static void Write(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
  // Song files (empty) at the given paths under the home folder; their full paths.
  std::vector<std::string> Songs(std::initializer_list<const char*> names) const {
    std::vector<std::string> paths;
    for (const char* name : names) {
      paths.push_back(Home(name));
      Write(paths.back(), "song");
    }
    return paths;
  }
  // A list file of the given lines ("\n" after each) under the home folder.
  std::string List(const std::string& name, const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    Write(Home(name), text);
    return Home(name);
  }
  static int64_t Size(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(n);
  }

  // The settings record at the end of a settings file (zeros when it is shorter).
  static Settings StoredRecord(const std::string& path) {
    Settings s{};
    std::string bytes = Read(path);
    if (bytes.size() >= sizeof s) std::memcpy(&s, bytes.data() + bytes.size() - sizeof s, sizeof s);
    return s;
  }

  // ---- State ----------------------------------------------------------------------
  static void SetCurrentList(const std::string& path) {
    std::snprintf(g_songlistpath, sizeof g_songlistpath, "%s", path.c_str());
  }
  // Drive n (1..) with letter and an Audio CD of tracks tracks (0: no disc).
  static void AddCdDrive(int n, char letter, int tracks) {
    CdDrive& d = g_cddrives[n];
    d.letter = letter;
    d.present = 1;
    d.hasaudio = tracks > 1 ? 1 : 0;
    d.tracklast = tracks;
    std::snprintf(d.root, sizeof d.root, "%c:/", letter);
    if (g_cddrivecount < n) g_cddrivecount = n;
  }
  static void ShowMainWindow() { headless::SetWindow(WINDOWMAIN, true); }

  TempHome home_;
};
