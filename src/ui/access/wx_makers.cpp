// The makers of the child windows whose windows are not part of the program yet. Each
// runs the common checks and then reports that its window is not available, so the
// engine's calls stay harmless until the window arrives.
#include "platform/log.h"
#include "screen/widget_access.h"
#include "ui/access/wx_windows.h"

namespace {

int NotAvailable(const char* maker, int window) {
  if (!MakerMayRun(maker, window)) return 1;
  svLog("%s not available yet", maker);
  return 1;
}

}  // namespace

int EffectsWindowMake() { return NotAvailable("EffectsWindowMake", WINDOWFX); }
