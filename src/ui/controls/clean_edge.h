// Where a window of fixed-place controls may end: a panel cut short by its window
// shows whole controls only, never a strip of the tops of the next row.
#pragma once

#include <wx/window.h>

// The largest height, at most height, at which the bottom edge of parent cuts through
// none of its children (shown or not: a control shown later must not stick out).
// A child cut by the edge moves the edge up to the child's top, and so on until no
// child is cut; 0 when the first row itself does not fit.
int HeightCuttingNoChild(const wxWindow* parent, int height);
