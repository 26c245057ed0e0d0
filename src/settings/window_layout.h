// Where the main window and the windows that follow it (List, Equalizer, Effects, File
// Output) go on the screen, from the rectangles a size set stores.
//
// A rectangle is a frame's outer one: its position is that of the title bar's top left
// corner. The rule:
//  - the main window keeps its stored rectangle, moved (and, when larger, cut) into the
//    work area; a main window with a missing rectangle (a side under 20) is left as it
//    is and its followers are only moved into the work area;
//  - a follower whose rectangle is missing (gets its factory size), off screen (less
//    than half of it inside the work area) or piled (its top left corner within 16
//    pixels of the main window's or another follower's, or more than half of the
//    smaller of it and the main window covered by the other) goes to its factory place
//    beside the main window: the factory offset from the main window's left or top
//    edge, or from its right or bottom edge for a window the factory puts there;
//  - a follower whose top lies on the main window's menu bar strip below its stored
//    height (the stored height leaves the bar out) moves down below the bar;
//  - every rectangle ends inside the work area, so every title bar can be reached.
#pragma once

#include <cstdint>

#include "settings/settings_record.h"

struct WindowBox {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const WindowBox&) const = default;
};

struct SetLayout {
  WindowBox main, list, eq, effects, fileout;
  bool operator==(const SetLayout&) const = default;
};

// The followers of the main window, in the order the rule judges them.
inline constexpr WindowBox SetLayout::*kFollowerBoxes[] = {&SetLayout::list, &SetLayout::eq,
                                                           &SetLayout::effects, &SetLayout::fileout};

// The rectangles used for the stored ones. factory: the factory layout of the same size
// set; area: the work area (an empty one changes nothing); mainbar: the height the main
// window's frame adds to its stored height.
SetLayout FitLayout(const SetLayout& stored, const SetLayout& factory, const WindowBox& area,
                    int32_t mainbar);

// b moved into the area, and cut to it where larger (an empty area changes nothing): the
// rule for a window that follows no other.
WindowBox InsideArea(WindowBox b, const WindowBox& area);

// The layout size set 0 or 1 of s stores, and the one the factory gives it.
SetLayout StoredLayout(const Settings& s, int set);
SetLayout FactoryLayout(int set);
