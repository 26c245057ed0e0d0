// A top-level frame that ends up where the program put it when a window manager takes
// it on.
//
// A window manager reparents a new frame into its decorations before it shows it, and
// on the way the toolkit reports rectangles that are none of ours (the frame at the
// screen's corner, a size of the decorations alone); some managers also place the
// frame themselves, ignoring the position it was made with. Until the frame is first
// painted it is arriving: a rectangle reported then that is not the one the program
// gave it is the manager's doing, is not to be stored or taken for a user's move, and
// the program's rectangle is asked for again once the frame shows. Without a window
// manager the reported rectangles are the program's own and nothing changes.
#pragma once

#include <wx/frame.h>
#include <wx/gdicmn.h>

class PlacedFrame : public wxFrame {
 public:
  PlacedFrame(wxWindow* parent, wxWindowID id, const wxString& title,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = wxDEFAULT_FRAME_STYLE, const wxString& name = wxFrameNameStr);

  bool Show(bool show = true) override;

  // False while the frame is arriving and the rectangle the toolkit reports differs from
  // the program's, unless the program is placing it or the user holds the mouse button
  // (a drag is the user's).
  bool TakesReportedRect() const;

 protected:
  // Inside a move or resize of the program's (DoSetSize below).
  bool Placing() const { return placing_ > 0; }
  // Every move and resize of the program's passes here.
  void DoSetSize(int x, int y, int width, int height, int sizeflags) override;

 private:
  void OnPaint(wxPaintEvent& event);

  wxRect programrect_;
  int placing_ = 0;  // inside a move or resize of the program's
  bool arriving_ = true;
};
