/*
 * Changes the current song list and turns the user's ways of choosing one into such a change. The
 * open, make, play and drop handlers first get a list path, where needed by having svSongListMake
 * build a list, and end in ChangeSongList, which stores the path in g_songlistpath, drops what
 * belonged to the list before, opens the new one and redraws. Dropped files take the way through
 * ChangeSongListLater, which parks the path in g_pendinglist until OnTimerListChange finds the
 * play session over. The catalog handlers work on the list that is already current.
 */
#include "engine/list_commands.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/player_state.h"
#include "core/status.h"
#include "engine/file_conversion.h"
#include "engine/controls_busy.h"
#include "engine/displays.h"
#include "engine/library_view.h"
#include "engine/list_views.h"
#include "engine/startup.h"
#include "platform/app_paths.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/default_settings.h"
#include "settings/settings_record.h"
#include "songlist/catalog.h"
#include "songlist/open_list.h"
#include "songlist/playlist_file.h"
#include "songlist/recent_lists.h"
#include "songlist/song_list_make.h"

namespace {

constexpr char kPlayFilesFilter[] =
    "Any file|*|mp3|*.mp3|ogg|*.ogg|wma|*.wma|wav|*.wav|aif|*.aif|aiff|*.aiff|cda|*.cda|aac|*.aac|"
    "mp4|*.mp4|m2a|*.m2a|m4a|*.m4a|playlists|*.m3u;*.m3u8;*.pls";

std::string g_pendinglist;  // the list the change-list timer opens

bool SetCurrentListPath(const char* path) {
  const size_t n = std::strlen(path);
  // The length must stay below the buffer size to leave room for the terminator; a longer path is
  // refused whole, and the old path stays.
  if (n >= sizeof g_songlistpath) {
    svLog("ChangeSongList path longer than %d bytes '%s'", kPathCapacity - 1, path);
    return false;
  }
  // memmove, because path may be g_songlistpath itself when the current list is opened again; n +
  // 1 takes the terminator along.
  std::memmove(g_songlistpath, path, n + 1);
  return true;
}

}  // namespace

int ChangeSongList(const char* path) {
  if (path == nullptr || !SetCurrentListPath(path)) return 1;
  if (WindowExists(WINDOWMAIN)) SetStatus("");
  // The loaded group belongs to the list before, so it is emptied before the new list is opened
  // and before a view can draw it.
  g_nloaded = 0;
  ForgetListClick();  // a row of the list before is no song of this one
  LibraryListChanged();
  const int opened = OpenSongList();
  // Result 3 is accepted like 0: the list still enters the recent lists and the views are drawn.
  // After any other result g_songlistpath already holds the new path, though 1 is returned.
  if (opened != 0 && opened != 3) {
    svLog("ChangeSongList OpenSongList failed on '%s'", path);
    return 1;
  }
  UpdateRecent(path);
  if (WindowExists(WINDOWMAIN)) {
    ShowView();
    RefreshAllControls();
  }
  ShowFileOutputPlan();
  return 0;
}

int ChangeSongListLater(const char* path) {
  if (!WindowExists(WINDOWMAIN)) return ChangeSongListNow(path);
  g_pendinglist = path != nullptr ? path : "";
  // While a song plays, the stop click is due after 100 ms and the list change only after 3000 ms,
  // so the stop goes first. If the session still runs by then, OnTimerListChange keeps asking
  // every 100 ms.
  if (g_playing != 0) {
    TimerStartStopClick(100);
    TimerStartListChange(3000);
  } else {
    TimerStartListChange(100);
  }
  return 0;
}

int ChangeSongListNow(const char* path) {
  g_retrysong = -1;
  // -1 stands for no row in the list, which is how SelectCurrentSong reads this index.
  l_songsindex[0] = -1;
  g_request = 1;
  const int changed = ChangeSongList(path);
  if (!WindowExists(WINDOWMAIN)) {
    // At startup no settings are loaded yet. A list that failed, or that holds no
    // playable song (its settings file is then not read), starts from the default
    // settings, or the window would be made from an empty record: no size, no keys.
    if (changed != 0 || g_nsongs == 0) LoadDefaultSettings();
    MainWindowMake();
    SetStatus("");
  }
  if (changed != 0) return 1;
  // Reached only when the list was opened; with any other output setting the list is changed but
  // not started.
  if (g_sets.output == 0) TimerStartPlayClick(100);
  return 0;
}

void OnTimerListChange() {
  // A list must not change under an engine that has not stopped yet.
  if (PlaySessionRuns()) {
    TimerStartListChange(100);
    return;
  }
  // A copy, so that the path stays valid if g_pendinglist is assigned again while the change runs.
  const std::string path = g_pendinglist;
  ChangeSongListNow(path.c_str());
}

void OnMenuOpenSongList() {
  ControlsBusy();
  const std::string filter = g_title + " (*.svf)|*.svf|Playlists (*.m3u, *.m3u8, *.pls)|" +
                             "*.m3u;*.m3u8;*.pls|Any file (*)|*";
  std::string chosen;
  if (FileDialog(&chosen, WINDOWMAIN, "Open a song list", g_songlistsdir.c_str(), "",
                 filter.c_str(), SV_FD_OPEN | SV_FD_FILE_MUST_EXIST) == 0) {
    if (IsPlaylistFile(chosen.c_str())) {
      // Another player's playlist: its songs become the dropped-files list.
      const char* item = chosen.c_str();
      std::string name;
      if (svSongListMake(1, &item, &name) == 0)
        ChangeSongList(name.c_str());
      else
        svLog("OnMenuOpenSongList svSongListMake failed on '%s'", chosen.c_str());
    } else {
      ChangeSongList(chosen.c_str());
    }
  }
  ControlsIdle();
}

void OnMenuOpenRecent(int k) {
  std::vector<std::string> entries;
  // entries is a local copy, so the path handed on is not disturbed when UpdateRecent changes the
  // recent lists.
  if (k < 0 || GetRecent(&entries) != 0 || static_cast<size_t>(k) >= entries.size()) return;
  ChangeSongList(entries[k].c_str());
}

void OnMenuMakeSongList() {
  std::string folder;
  if (DirDialog(&folder, "Select a FOLDER containing song files and/or shortcuts, or an Audio CD") == 0) {
    std::string name = folder;
    const char* item = folder.c_str();
    if (svSongListMake(1, &item, &name) == 0) ChangeSongList(name.c_str());
  }
  // Also reached when the dialog was cancelled or no list could be made.
  SetStatus("Stopped");
}

void OnMenuPlayFile() {
  static std::string lastfolder;  // the folder of the files chosen last, for this run
  FileDialogResult chosen;
  if (svFileDialog(&chosen, WINDOWMAIN, "Open files to play", lastfolder.c_str(), "",
                   kPlayFilesFilter, SV_FD_OPEN | SV_FD_FILE_MUST_EXIST) != 0 ||
      chosen.paths.empty())
    return;
  const std::string& first = chosen.paths.front();
  // With / as separator, "/music/abba/one.mp3" leaves "/music/abba" for the next dialog; a path
  // without a separator keeps the folder remembered before.
  if (size_t sep = first.rfind(kPathSep); sep != std::string::npos) lastfolder = first.substr(0, sep);
  std::vector<const char*> items;
  for (const std::string& p : chosen.paths) items.push_back(p.c_str());
  std::string name;
  if (svSongListMake(static_cast<int>(items.size()), items.data(), &name) != 0) {
    svLog("OnMenuPlayFile svSongListMake failed on '%s'", first.c_str());
    return;
  }
  if (ChangeSongList(name.c_str()) == 0) TimerStartPlayClick(100);
}

void DropFilesMakeList(std::vector<std::string> names) {
  // Sorted before the pointers are collected: sorting moves the strings, and pointers taken
  // earlier could end up at other names or at none.
  std::sort(names.begin(), names.end(), NameLess);
  std::vector<const char*> items;
  for (const std::string& n : names) items.push_back(n.c_str());
  std::string name;
  if (svSongListMake(static_cast<int>(items.size()), items.data(), &name) != 0) {
    svLog("OnDropFiles svSongListMake failed");
    return;
  }
  ChangeSongListLater(name.c_str());
}

void OnMenuMakeCatalog() {
  ControlsBusy();
  // The flag covers the whole write and is down again before g_quitafter is tested below.
  g_catalogrunning = 1;
  ResetPositionDisplay();
  WriteCatalog();
  ResetPositionDisplay();
  g_catalogrunning = 0;
  ControlsIdle();
  // Quit while the catalog was written: its shutdown was left to this point.
  if (g_quitafter != 0) svShutdown();
}

void OnMenuViewCatalog() {
  if (WindowExists(WINDOWCATALOG)) return;
  std::string path;
  if (!CatalogPathOf(g_songlistpath, &path)) {
    svLog("OnMenuViewCatalog FilenameFromPathname failed on '%s'", g_songlistpath);
    return;
  }
  if (svFileExists(path.c_str())) {
    svViewCatalog(path.c_str());
    return;
  }
  const std::string text = "No catalog file '" + path +
                           "'\n\nMake one with the Make Catalog menu item.";
  ShowWarning(text.c_str());
}
