// The command handlers of the settings and window-size menu items: they run the
// settings library's operations inside the busy bracket and bring every display up to
// date afterwards. GUI thread.
#pragma once

#include "settings/window_sizes.h"

// Menu "Factory Settings", "Default Settings" and "Save Settings As Default".
void OnMenuFactorySettings();
void OnMenuDefaultSettings();
void OnMenuSaveSettingsAsDefault();
// Menu "Save Settings": the live settings become the saved image and are written with
// the marks; without a current list, "Save Settings As Default".
void OnMenuSaveSettings();
// Menu "Saved Settings": reads the current list's settings file again and applies it.
void OnMenuSavedSettings();
// "Alt Sizes": makes set 0 or 1 the one in use. With Shift held (and the rule applied)
// the windows' whole rectangles of the other set are first copied into it, so no
// window moves.
void OnMenuAltSizes(int on, ShiftRule rule);
void OnMenuAltSizes(int on);  // the menu item's and the check button's: Shift applies
// "Saved Sizes": altsizes and the geometry (not the list column widths) from the
// current list's settings file, else from the default settings file, else the factory
// sizes, then placed as "Alt Sizes" places them. A file of another version changes
// nothing.
void OnMenuSavedSize(ShiftRule rule);
void OnMenuSavedSize();  // the menu item's: Shift applies
// "Default Sizes": the same from the default settings file only.
void OnMenuDefaultSize(ShiftRule rule);
void OnMenuDefaultSize();  // the menu item's: Shift applies
// "Factory Sizes": the factory geometry of the set in use and of the single windows.
void OnMenuFactorySize();
