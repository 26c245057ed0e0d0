#include "songlist/open_list.h"

#include "engine/player_state.h"
#include "engine/status.h"
#include "settings/default_settings.h"
#include "ui/access/widget_access.h"
#include "ui/ui_ids.h"

// Song lists cannot be opened yet: every change of list fails the way a missing list
// does, so the startup falls back to the default settings.
int ChangeSongListLater(const char* path) { return ChangeSongListNow(path); }

int ChangeSongListNow(const char* path) {
  (void)path;
  g_request = 1;
  if (!WindowExists(WINDOWMAIN)) {
    LoadDefaultSettings();
    MainWindowMake();
    SetStatus("");
  }
  return 1;
}

int OpenSongList() { return 1; }

int GetRecentSongListName() {
  g_songlistpath[0] = '\0';
  return 1;
}
