#include "engine/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "cd/cd_drives.h"
#include "engine/file_conversion.h"
#include "engine/loudness_commands.h"
#include "engine/list_commands.h"
#include "platform/app_paths.h"
#include "engine/key_bindings.h"
#include "engine/library_view.h"
#include "engine/player_output.h"
#include "engine/replay_gain_commands.h"
#include "engine/song_tags.h"
#include "core/player_state.h"
#include "engine/song_buffer.h"
#include "core/status.h"
#include "engine/text_viewer.h"
#include "output/sound_channel.h"
#include "platform/file_utils.h"
#include "platform/instances.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/default_settings.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "songlist/open_list.h"
#include "songlist/song_list_make.h"

namespace {

// Longest name the program puts below its home folder
// ("/svsettings32/svrecentlistname.txt" and the like), with room to spare.
constexpr std::size_t kLongestHomeSuffix = 64;

bool g_shutdowndone = false;

// Shows a startup warning composed from a format with one text argument.
void Warn(const char* format, const std::string& arg) {
  char text[kMessageSize + kPathCapacity];
  std::snprintf(text, sizeof text, format, arg.c_str());
  ShowWarning(text);
}

// Creates folder when it is missing; false (after the warning) when that fails.
bool EnsureFolder(const std::string& folder, const char* warning) {
  if (svDirExists(folder.c_str())) return true;
  if (svCreateDir(folder.c_str()) == 0) return true;
  Warn(warning, folder);
  return false;
}

// The folder that holds the program file, from /proc/self/exe.
std::string ProgramFolder() {
  char exe[kPathCapacity];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = '\0';
  char* slash = std::strrchr(exe, kPathSep);
  if (slash == nullptr) return "";
  *slash = '\0';
  return exe;
}

// Computes every path of the program's own files from the home folder and instance.
void ComputePaths() {
  const std::string sep(1, kPathSep);
  g_keybindingspath = g_basesettingsdir + sep + "svkeybindings.txt";
  std::string n = g_instance >= 2 ? std::to_string(g_instance) : "";
  g_settingsdir = g_homedir + sep + "svsettings" + n;
  g_songlistsdir = g_homedir + sep + "svsonglists";
  g_fileoutdir = g_homedir + sep + "svfileout";
  g_droplistpath = g_settingsdir + sep + "svdrop.svf";
  g_cdalistpath = g_settingsdir + sep + "svcda.svf";
  g_tmplistpath = g_settingsdir + sep + "svsonglisttmpf.svf";
  g_dropsetspath = g_settingsdir + sep + "svdrop.svs";
  g_defaultsetspath = g_settingsdir + sep + "svdefault.svs";
  g_cdasetspath = g_settingsdir + sep + "svcda.svs";
  g_recentpath = g_settingsdir + sep + "svrecentlistname.txt";
}

// Opens the song list used last. True when it opened.
bool OpenMostRecentList() {
  g_songlistpath[0] = '\0';
  if (svFileExists(g_recentpath.c_str())) GetRecentSongListName();
  if (g_songlistpath[0] != '\0' && svFileExists(g_songlistpath)) return OpenSongList() == 0;
  if (g_songlistpath[0] != '\0') {
    Warn("Songlist not found :\n\n'%s'\n\nOpen a song list with the 'Open Song List' menu\n"
         "or\nMake one with the 'Make Song List' menu\nor\nDrop files on the Sonivar icon or "
         "window.",
         g_songlistpath);
  } else {
    ShowWarning(
        "No song list.\n\nMake one with the 'Make Song List' menu\nor\nDrop files on the "
        "Sonivar icon or window.");
  }
  g_songlistpath[0] = '\0';
  return false;
}

// Without a list the settings come from the default settings file (or the factory
// values); as settings just loaded they are also the saved image that the reset
// commands restore from.
void UseDefaultSettings() {
  LoadDefaultSettings();
  g_savedsets = g_sets;
}

// Step 15: the first song list, the main window and the auto start.
void ChooseFirstSongList() {
  if (g_argc > 1 && g_argv != nullptr) {
    std::string listpath;
    if (svSongListMake(g_argc - 1, g_argv + 1, &listpath) == 0) {
      ChangeSongListLater(listpath.c_str());
      return;
    }
    UseDefaultSettings();
    MainWindowMake();
    SetStatus("");
    return;
  }
  bool opened = OpenMostRecentList();
  if (!opened) UseDefaultSettings();
  MainWindowMake();
  if (!opened || g_sets.autostart == 0 || g_sets.output != 0)
    SetStatus("Stopped");
  else
    TimerStartPlayClick(100);
}

// Ends a failed startup that holds "svinitlock" and, when registered, a registry slot.
int FailLocked(bool registered) {
  if (registered) InstanceClearThis();
  svNamedUnlock(&g_svinitlock);
  return 0;
}

}  // namespace

int OnInit_() {
  MarkGuiThread();
  // Nothing can be logged until the home folder is known.
  svLogSetPath("");
  svLogSetInstance(0);
  // 1. File output formats and the loaded-songs index.
  FileOutResetFormats();
  l_songsindex[0] = -1;

  // 2. The random generator, once per run.
  static bool seeded = false;
  if (!seeded) {
    std::srand(svMilliClock());
    seeded = true;
  }

  // 3, 4. The home folder.
  char home[kPathCapacity];
  if (svgetsonivardir(home, sizeof home) == nullptr) {
    ShowWarning("OnInit_ svgetsonivardir failed, cannot continue");
    return 0;
  }
  g_homedir = home;
  if (g_homedir.size() + kLongestHomeSuffix >= static_cast<std::size_t>(kPathCapacity)) {
    Warn("OnInit_ home folder path too long\n\n'%s'\n\ncannot continue", g_homedir);
    return 0;
  }
  if (!EnsureFolder(g_homedir, "OnInit_ failed to create Sonivar dir\n\n'%s'\n\ncannot continue"))
    return 0;

  // 5. The log, and the folder of the named locks.
  svLogSetPath(g_homedir + kPathSep + "svLog.txt");
  svLocksSetDir(g_homedir);

  // 6. The current folder, for the README search.
  char cwd[kPathCapacity];
  if (svgetcwd(cwd, sizeof cwd) == nullptr) {
    ShowWarning("OnInit_ svgetcwd failed, cannot continue");
    return 0;
  }
  g_startcwd = cwd;
  l_bindir = ProgramFolder();

  // 7. The base settings folder.
  g_basesettingsdir = g_homedir + kPathSep + "svsettings";
  if (!EnsureFolder(g_basesettingsdir,
                    "OnInit_ failed to create Settings dir\n\n'%s'\n\ncannot continue"))
    return 0;

  // 8. Under "svinitlock" from here on.
  g_instancepath = g_basesettingsdir + kPathSep + "svInstances.svi";
  if (svNamedLock(&g_svinitlock) != 0) {
    ShowWarning("OnInit_ svNamedLock failed");
    return 0;
  }

  // 9. The instance registry.
  InstanceSetPath(g_instancepath);
  int instance = InstanceInit();
  if (instance < 0) {
    svLog("Multiple instances not allowed, cannot continue");
    return FailLocked(false);
  }
  if (instance == 0) {
    ShowWarning("OnInit_ InstanceInit failed, cannot continue");
    return FailLocked(false);
  }
  g_instance = instance;
  svLogSetInstance(instance);

  // 10. Title and paths.
  g_title = instance >= 2 ? "Sonivar" + std::to_string(instance) : "Sonivar";
  ComputePaths();
  g_lastloadedpath.clear();
  ResetViewerSearches();

  // 11. The remaining folders.
  if (!EnsureFolder(g_songlistsdir,
                    "OnInit_ failed to create SongLists dir\n\n'%s'\n\ncannot continue") ||
      !EnsureFolder(g_settingsdir,
                    "OnInit_ failed to create Settings dir\n\n'%s'\n\ncannot continue") ||
      !EnsureFolder(g_fileoutdir, "OnInit_ failed to create FileOut dir\n\n'%s'\n\ncannot continue"))
    return FailLocked(true);

  // 12. Key bindings: factory keys, then the file (written first when missing).
  FactoryKeyBindings();
  if (LoadKeyBindings(0) == 2) LoadKeyBindings(0);
  LoadReplayGain();
  LoadConversionSettings();

  // 13, 14. CD drives and output buffers.
  CdaInitCDRom();
  if (svAllocBuffers() != 0) {
    ShowWarning("OnInit_ svAllocBuffers failed, cannot continue");
    return FailLocked(true);
  }

  // 15. The first song list and the main window.
  ChooseFirstSongList();

  // 16.
  if (svNamedUnlock(&g_svinitlock) != 0) {
    ShowWarning("OnInit_ svNamedUnlock failed");
    return 0;
  }
  return 1;
}

int StartupHeadless() {
  svLogSetPath("");
  svLogSetInstance(0);
  char home[kPathCapacity];
  if (svgetsonivardir(home, sizeof home) == nullptr) {
    std::fprintf(stderr, "sonivar: cannot find the home folder\n");
    return 1;
  }
  g_homedir = home;
  if (g_homedir.size() + kLongestHomeSuffix >= static_cast<std::size_t>(kPathCapacity)) {
    std::fprintf(stderr, "sonivar: home folder path too long '%s'\n", home);
    return 1;
  }
  g_basesettingsdir = g_homedir + kPathSep + "svsettings";
  ComputePaths();
  for (const std::string* folder : {&g_homedir, &g_basesettingsdir, &g_fileoutdir}) {
    if (!svDirExists(folder->c_str()) && svCreateDir(folder->c_str()) != 0) {
      std::fprintf(stderr, "sonivar: cannot create the folder '%s'\n", folder->c_str());
      return 1;
    }
  }
  svLogSetPath(g_homedir + kPathSep + "svLog.txt");
  svLogSetInstance(1);
  svLocksSetDir(g_homedir);
  LoadReplayGain();
  LoadConversionSettings();
  UseDefaultSettings();
  return 0;
}

void svShutdown() {
  if (g_shutdowndone) return;
  g_shutdowndone = true;
  EndLoudnessScan();
  EndConversion();
  EndLibraryView();
  SaveSongTags();
  svThreadJoin();
  svSndChannelCloseAtExit();
  FreeSongMem();
  CdaShutdown();
  for (int w = 1; w < kWindowCount; ++w)
    if (WindowExists(w)) WindowClose(w);
  if (WindowExists(WINDOWMAIN)) WindowDestroy(WINDOWMAIN);
  // The log file is opened and closed inside every entry: nothing is left open.
  svFreeBuffers();
  InstanceClearThis();
  InstanceFree();
  std::vector<uint16_t>().swap(l_songrec);
  g_nsongs = 0;
  g_nplayed = 0;
}

bool svShutdownDone() { return g_shutdowndone; }

void svStartupResetForTest() {
  if (g_instance != 0) svShutdown();
  ResetSongTagsForTest();
  g_shutdowndone = false;
  g_instance = 0;
  g_title = "Sonivar";
}

void OnMenuReadme() {
  if (WindowExists(WINDOWREADME)) return;
  const std::string name = std::string(1, kPathSep) + "README";
  // The last place is where an install puts it: <prefix>/share/sonivar/README beside
  // <prefix>/bin.
  std::string candidates[4] = {g_homedir + name, g_startcwd + name, "", ""};
  if (l_bindir.empty()) {
    svLog("OnMenuReadme no l_bindir");
  } else {
    candidates[2] = l_bindir + name;
    candidates[3] = l_bindir + "/../share/sonivar" + name;
  }
  for (const std::string& path : candidates) {
    if (!path.empty() && svFileExists(path.c_str())) {
      svViewReadme(path.c_str());
      return;
    }
  }
  svLog("README file not found '%s%c%s'", g_homedir.c_str(), kPathSep, "README");
  svViewReadme(candidates[0].c_str());
}
