// The window size sets: the main, Equalizer, Effects, List and File Output windows have
// two rectangles each in the settings (size sets 0 and 1, chosen by altsizes); the
// About window, the text viewers and the key-bindings editor have one.
//
// The commands change only geometry fields of g_sets, then place every open window at
// its stored rectangle. They run on the GUI thread.
#pragma once

// Every open window moved and sized to its stored rectangle of the set in use.
void PlaceWindows();
// "Alt Sizes": makes set 0 or 1 the one in use. With Shift held the windows' whole
// rectangles of the other set are first copied into it, so no window moves.
void OnMenuAltSizes(int on);
// "Saved Sizes": altsizes and the geometry (not the list column widths) from the
// current list's settings file, else from the default settings file, else the factory
// sizes. A file of another version changes nothing.
void OnMenuSavedSize();
// "Default Sizes": the same from the default settings file only.
void OnMenuDefaultSize();
// "Factory Sizes": the factory geometry of the set in use and of the single windows.
void OnMenuFactorySize();
// The main window was moved or sized to x, y, width, height: stores that rectangle in
// the set in use and, unless Shift is held, moves the List, Equalizer, Effects and File
// Output windows (open or closed: their stored positions) by the same distance.
void MainWindowMoved(int x, int y, int width, int height);
