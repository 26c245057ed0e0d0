#include "engine/now_playing.h"

#include <string>

#include "core/player_state.h"
#include "platform/file_utils.h"
#include "platform/paths_limits.h"
#include "screen/ids.h"
#include "screen/widget_access.h"

namespace {

// The panel's text of the song playing: its title (its file name where it has none), its
// artist and its album, a line each, the lines it has no name for left out.
std::string NowPlayingText() {
  const SongNames& names = g_state.names;
  std::string text = names.title;
  if (text.empty()) {
    char name[kPathCapacity];
    text = FilenameFromPathname(g_state.path, name, sizeof name) == 0 ? name : g_state.path;
  }
  for (const std::string* line : {&names.artist, &names.album})
    if (!line->empty()) text += '\n' + *line;
  return text;
}

}  // namespace

void ShowNowPlayingInList() {
  if (!WindowExists(WINDOWLIST)) return;
  // As the player info names the song playing: while one plays, none between sessions.
  const bool playing = g_playing.load() != 0 && g_playstate == kPlayPlaying;
  ImageSetFile(WINDOWLIST, ID_LISTCOVER, playing ? g_state.names.cover.c_str() : "");
  StaticTextSetText(WINDOWLIST, ID_LISTNOWTEXT, playing ? NowPlayingText().c_str() : "");
}
