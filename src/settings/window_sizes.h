// The window size sets: the main, Equalizer, Effects, List and File Output windows have
// two rectangles each in the settings (size sets 0 and 1, chosen by altsizes); the
// About window, the text viewers and the key-bindings editor have one.
//
// The commands change only geometry fields of g_sets, then place every open window at
// its stored rectangle. They run on the GUI thread.
#pragma once

#include <string>

#include "settings/window_layout.h"

// The rectangles the main window and its followers of size set 0 or 1 get on this
// screen: the rule of window_layout.h on their rectangles in g_sets, the work area and
// the main window's menu bar.
SetLayout LayoutOnScreen(int set);
// The rectangle of a window that follows no other moved into the work area.
WindowBox InWorkArea(const WindowBox& b);
// Every open window moved and sized to its rectangle of the set in use (the main window
// and its followers: LayoutOnScreen, stored back into g_sets; the others: InWorkArea).
void PlaceWindows();
// Whether a held Shift key counts. The menu items and the check button apply the Shift
// rule; the key commands never do, as their key may itself be typed with Shift.
enum class ShiftRule { kApply, kIgnore };
// Makes set 0 or 1 the one in use and places the windows. With Shift held (and the
// rule applied) the windows' whole rectangles of the other set are first copied into
// it, so no window moves.
void UseSizeSet(int set, ShiftRule rule);
// Takes altsizes and the geometry (not the list column widths) from the record at the
// end of the settings file at path, checked as a load checks it, then uses that set; a
// file of another version changes nothing. fn names the command in the log lines.
void SizesFromSettingsFile(const std::string& path, const char* fn, ShiftRule rule);
// The factory geometry of the set in use and of the single windows, placed.
void FactorySizes();
// The main window was moved or sized to x, y, width, height: stores that rectangle in
// the set in use and, unless Shift is held, moves the List, Equalizer, Effects and File
// Output windows (open or closed: their stored positions) by the same distance.
void MainWindowMoved(int x, int y, int width, int height);
