// The text viewer windows: catalog, log, README, About and the key-bindings editor.
#include <wx/wx.h>

#include "platform/log.h"
#include "screen/widget_access.h"

// The viewers arrive with their windows; until then each reports that it could not
// create its window, in the words its maker uses for that failure.
int svViewCatalog(const char* path) {
  (void)path;
  ShowWarning("svViewCatalog failed to create Catalog window");
  return 1;
}
int svViewLog(const char* path) {
  (void)path;
  ShowWarning("svViewLog failed to create Log window");
  return 1;
}
int svEditKeyBindings(const char* path) {
  (void)path;
  ShowWarning("svEditKeyBindings failed to create window");
  return 1;
}
int svViewReadme(const char* path) {
  (void)path;
  svLog("svViewReadme failed to create Readme window");
  return 1;
}
int svViewAbout() {
  svLog("svViewAbout failed to create About window");
  return 1;
}
