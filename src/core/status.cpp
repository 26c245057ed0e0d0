/*
 * Builds the main window's title from g_title, the list's name and the caller's text, reading
 * g_songlistpath afresh on each call.
 */
#include "core/status.h"

#include <cstring>
#include <string>

#include "platform/app_paths.h"
#include "core/player_state.h"
#include "screen/ids.h"
#include "screen/widget_access.h"

std::string CurrentListName() {
  const char* slash = std::strrchr(g_songlistpath, '/');
  std::string name = slash ? slash + 1 : g_songlistpath;
  constexpr std::string_view ext = ".svf";
  // The name must be longer than the extension: "/a/Rock.svf" gives "Rock", but a file named just
  // ".svf" keeps its name.
  if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
    name.resize(name.size() - ext.size());
  return name;
}

void SetStatus(const char* text) {
  if (!WindowExists(WINDOWMAIN)) return;
  std::string title = g_title + " " + CurrentListName() + "  " + (text ? text : "");
  WindowSetTitle(WINDOWMAIN, title.c_str());
}
