// The program's folders and file paths laid out in a test's home folder: one settings
// folder serves as this instance's and the shared one (whatever the instance number),
// and the settings, song-list and file-output folders are made.
#pragma once

#include <filesystem>
#include <string>

#include "platform/app_paths.h"

inline void SetPathsForTestHome(const std::string& home) {
  g_homedir = home;
  g_settingsdir = home + "/svsettings";
  g_basesettingsdir = g_settingsdir;
  g_songlistsdir = home + "/svsonglists";
  g_fileoutdir = home + "/svfileout";
  for (const std::string* dir : {&g_settingsdir, &g_songlistsdir, &g_fileoutdir})
    std::filesystem::create_directories(*dir);
  g_droplistpath = g_settingsdir + "/svdrop.svf";
  g_cdalistpath = g_settingsdir + "/svcda.svf";
  g_tmplistpath = g_settingsdir + "/svsonglisttmpf.svf";
  g_dropsetspath = g_settingsdir + "/svdrop.svs";
  g_defaultsetspath = g_settingsdir + "/svdefault.svs";
  g_cdasetspath = g_settingsdir + "/svcda.svs";
  g_recentpath = g_settingsdir + "/svrecentlistname.txt";
  g_keybindingspath = g_settingsdir + "/svkeybindings.txt";
}
