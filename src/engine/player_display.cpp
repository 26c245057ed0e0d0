/*
 * Paints what the main window shows of the current song, working from g_state, the settings and
 * the list counters. ShowSongTitle picks the title and hands mode 2 to ShowNumbersTitle, while
 * ShowPosition and ResetPositionDisplay set the slider and its time text as a pair. The slider
 * words are only defined here; of the shared words this code writes only g_titlerestore.
 */
#include "engine/player_display.h"

#include <algorithm>

#include "engine/displays.h"
#include "engine/file_conversion.h"
#include "engine/list_views.h"
#include "core/player_state.h"
#include "engine/song_buffer.h"
#include "core/status.h"
#include "core/text_format.h"
#include "platform/file_utils.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"

int32_t g_slidertime = 0;
int32_t g_slidervalue = 0;
int32_t g_sliderseek = 0;
int32_t g_sliderdrag = 0;
int32_t g_titlerestore = 0;

std::string TimeText(int32_t ms) { return FormatMilliseconds(ms); }

void ShowNumbersTitle() {
  const int32_t left = (g_state.duration.load() - g_state.position.load()) / 1000;
  const std::string list = CurrentListName();
  const std::string remaining = FormatSeconds(left);
  const bool direct = g_sets.buffermode == kBufferDirect;
  std::string title;
  // With repeatplayed on, the title gives the song's place in the list, marked "#", else
  // g_nplayed. The indexes count from 0, so g_cursong 4 of 20 songs shows "#5/20". Direct buffer
  // mode leaves out the bracketed numbers of the loaded group.
  if (g_sets.repeatplayed != 0) {
    title = direct ? StrFormat("%s #%d/%d %s", list.c_str(), g_cursong + 1, g_nsongs,
                               remaining.c_str())
                   : StrFormat("%s #%d/%d (%d/%d) %s", list.c_str(), g_cursong + 1, g_nsongs,
                               g_curloaded + 1, g_nloaded, remaining.c_str());
  } else {
    title = direct ? StrFormat("%s %d/%d %s", list.c_str(), g_nplayed, g_nsongs,
                               remaining.c_str())
                   : StrFormat("%s %d/%d (%d/%d) %s", list.c_str(), g_nplayed, g_nsongs,
                               g_curloaded + 1, g_nloaded, remaining.c_str());
  }
  WindowSetTitle(WINDOWMAIN, title.c_str());
}

void ShowSongTitle() {
  g_titlerestore = 0;
  std::string converting;
  // A running conversion's title goes before the title mode.
  if (ConversionTitle(&converting)) {
    if (WindowExists(WINDOWMAIN)) WindowSetTitle(WINDOWMAIN, converting.c_str());
  } else if (WindowExists(WINDOWMAIN)) {
    switch (g_sets.titlemode) {
      case 1:
        WindowSetTitle(WINDOWMAIN, PlayingSongText().c_str());
        break;
      case 2:
        ShowNumbersTitle();
        break;
      default:
        SetStatus("");
        break;
    }
  }
  ShowViewAfterSong();
}

void ResetPositionDisplay() {
  if (!WindowExists(WINDOWMAIN)) return;
  HSliderSetValue(WINDOWMAIN, ID_POSITION, 0);
  StaticTextSetText(WINDOWMAIN, ID_TIMETEXT, kTimeUnknown);
}

void ShowPosition() {
  // Until the play thread knows the song's length there is nothing to show; the product
  // is 64-bit, as a song of over 35 minutes times 1000 passes 32 bits.
  const int64_t duration = g_state.duration.load();
  const int64_t position = g_state.position.load();
  // This also keeps a duration of 0 out of the division below.
  if (duration <= 0 || !WindowExists(WINDOWMAIN)) return;
  // 90000 ms of 240000 ms gives 375; a position past the end stays at 1000.
  const int64_t permille = std::clamp<int64_t>(position * 1000 / duration, 0, 1000);
  HSliderSetValue(WINDOWMAIN, ID_POSITION, static_cast<int>(permille));
  StaticTextSetText(WINDOWMAIN, ID_TIMETEXT, TimeText(static_cast<int32_t>(position)).c_str());
}
