/*
 * Makes the list at g_songlistpath the current one. OpenSongList drops the state of the list
 * before, reads the whole file once to count the songs, then rewinds that same handle and keeps it
 * in g_songlistfile for reading. Settings are loaded last, and only for a list with songs.
 */
#include "songlist/open_list.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/app_paths.h"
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

// The marks and counts of the list before are gone once a list has no songs.
void ForgetPlayMarks() {
  // Swapping with an empty vector frees the memory, which clear() would not have to do.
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
  // Read before the count, so letting go of the key during a long list makes no difference.
  const bool shift = WindowExists(WINDOWMAIN) && IsShiftDown();
  CloseSongListFile();
  if (WindowExists(WINDOWLIST)) ListClear(WINDOWLIST, kListControl);
  // Zeroed before the early returns, so a failed open leaves no count from the list before.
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
  // With 8 such lines and a limit of 5, this reports 3 more.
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
  // LoadSettings has overwritten g_sets; putting the copy back keeps the settings in use while the
  // play marks stay loaded.
  if (shift) g_sets = kept;
  if (loaded != 0) {
    svLog("OpenSongList LoadSettings failed on '%s'", g_songlistpath);
    return 1;
  }
  return 0;
}

