#include "songlist/open_list.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/app_paths.h"
#include "engine/controls_busy.h"
#include "engine/displays.h"
#include "engine/list_views.h"
#include "core/player_state.h"
#include "core/status.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/default_settings.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"

StdioFile g_songlistfile;

namespace {

constexpr int kListControl = 6084;  // the List window's list of rows

std::string g_pendinglist;  // the list the change-list timer opens

bool SetCurrentListPath(const char* path) {
  const size_t n = std::strlen(path);
  if (n >= sizeof g_songlistpath) {
    svLog("ChangeSongList path longer than %d bytes '%s'", kPathCapacity - 1, path);
    return false;
  }
  std::memmove(g_songlistpath, path, n + 1);
  return true;
}

// The marks and counts of the list before are gone once a list has no songs.
void ForgetPlayMarks() {
  std::vector<uint16_t>().swap(l_songrec);
  g_nplayed = 0;
}

}  // namespace

void CloseSongListFile() { g_songlistfile.reset(); }

int ReopenSongListFile() {
  g_songlistfile.reset(svfopen(g_songlistpath, "r"));
  if (!g_songlistfile) {
    svLog("ReopenSongListFile svfopen failed on '%s'", g_songlistpath);
    return 1;
  }
  return 0;
}

int OpenSongList() {
  const bool shift = WindowExists(WINDOWMAIN) && IsShiftDown();
  CloseSongListFile();
  if (WindowExists(WINDOWLIST)) ListClear(WINDOWLIST, kListControl);
  g_nsongs = 0;
  if (g_songlistpath[0] == '\0') return 1;
  SetSettingsPath();

  StdioFile in(svfopen(g_songlistpath, "r"));
  if (!in) {
    svLog("OpenSongList svfopen failed on '%s'", g_songlistpath);
    return 1;
  }
  char line[kPathCapacity];
  int32_t count = 0;
  int notplayable = 0;
  while (svfgets(line, sizeof line, in.get()) != nullptr) {
    if (IsCommentLine(line)) continue;
    if (FileIsPlayableNow(line))
      ++count;
    else if (++notplayable <= kListedNotPlayable)
      svLog("OpenSongList file not playable or not found: '%s'", line);
  }
  if (notplayable > kListedNotPlayable)
    svLog("OpenSongList %d more lines not playable or not found", notplayable - kListedNotPlayable);
  g_nsongs = count;
  if (count == 0) {
    ForgetPlayMarks();
    // The Audio CD list is current even while no disc is in.
    if (IsAudioCdListCurrent()) return 0;
    svLog("OpenSongList no playable songs in song list '%s'", g_songlistpath);
    return 3;
  }

  std::rewind(in.get());
  g_songlistfile = std::move(in);
  const Settings kept = g_sets;
  const int loaded = LoadSettings();
  if (shift) g_sets = kept;
  if (loaded != 0) {
    svLog("OpenSongList LoadSettings failed on '%s'", g_songlistpath);
    return 1;
  }
  return 0;
}

int ChangeSongList(const char* path) {
  if (path == nullptr || !SetCurrentListPath(path)) return 1;
  if (WindowExists(WINDOWMAIN)) SetStatus("");
  g_nloaded = 0;
  ForgetListClick();  // a row of the list before is no song of this one
  const int opened = OpenSongList();
  if (opened != 0 && opened != 3) {
    svLog("ChangeSongList OpenSongList failed on '%s'", path);
    return 1;
  }
  UpdateRecent(path);
  if (WindowExists(WINDOWMAIN)) {
    ShowView();
    RefreshAllControls();
  }
  return 0;
}

int ChangeSongListLater(const char* path) {
  if (!WindowExists(WINDOWMAIN)) return ChangeSongListNow(path);
  g_pendinglist = path != nullptr ? path : "";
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
  if (g_sets.output == 0) TimerStartPlayClick(100);
  return 0;
}

void OnTimerListChange() {
  // A list must not change under an engine that has not stopped yet.
  if (PlaySessionRuns()) {
    TimerStartListChange(100);
    return;
  }
  const std::string path = g_pendinglist;
  ChangeSongListNow(path.c_str());
}

void OnMenuOpenSongList() {
  ControlsBusy();
  const std::string filter = g_title + " (*.svf)|*.svf|Any file (*)|*";
  std::string chosen;
  if (FileDialog(&chosen, WINDOWMAIN, "Open a song list", g_songlistsdir.c_str(), "",
                 filter.c_str(), SV_FD_OPEN | SV_FD_FILE_MUST_EXIST) == 0)
    ChangeSongList(chosen.c_str());
  ControlsIdle();
}

void OnMenuOpenRecent(int k) {
  std::vector<std::string> entries;
  if (k < 0 || GetRecent(&entries) != 0 || static_cast<size_t>(k) >= entries.size()) return;
  ChangeSongList(entries[k].c_str());
}
