// The window size sets: the main, Equalizer, Effects, List and File Output windows have
// two rectangles each in the settings (size sets 0 and 1, chosen by altsizes); the
// About window, the text viewers and the key-bindings editor have one.
//
// The commands change only geometry fields of g_sets, then place every open window at
// its stored rectangle. They run on the GUI thread.
#pragma once

// Every open window moved and sized to its stored rectangle of the set in use.
void PlaceWindows();
// Whether a held Shift key counts. The menu items and the check button apply the Shift
// rule; the key commands never do, as their key may itself be typed with Shift.
enum class ShiftRule { kApply, kIgnore };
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
// The main window was moved or sized to x, y, width, height: stores that rectangle in
// the set in use and, unless Shift is held, moves the List, Equalizer, Effects and File
// Output windows (open or closed: their stored positions) by the same distance.
void MainWindowMoved(int x, int y, int width, int height);
