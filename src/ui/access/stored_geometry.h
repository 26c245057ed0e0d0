// The stored rectangle of a window and its frame on screen. A stored size is the area
// below the window's menu bar: a frame with a bar is taller than its stored height by
// the bar's height, so a size set holds the same room for the controls whether or not
// the window has a bar, and the stored files keep their meaning.
#pragma once

#include <wx/frame.h>
#include <wx/gdicmn.h>

#include "ui/access/placed_frame.h"

// A frame whose stored geometry leaves out its menu bar. Frames with a menu bar derive
// from it; the others are plain frames and their stored and frame sizes agree.
class MenuBarFrame : public PlacedFrame {
 public:
  using PlacedFrame::PlacedFrame;

  // The height the shown menu bar takes above the client area; 0 without one. The
  // toolkit knows it before the frame is first shown.
  int MenuBarHeight() const;
};

// The height the frame adds to a stored height: its menu bar's, or 0.
int StoredHeightOffset(const wxFrame* frame);
// The frame size of a stored size, and the stored size of the frame as it is.
wxSize FrameSizeOfStored(const wxFrame* frame, const wxSize& stored);
wxSize StoredSizeOfFrame(const wxFrame* frame);
