#include "ui/access/placed_frame.h"

#include <wx/utils.h>

PlacedFrame::PlacedFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                         const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxFrame(parent, id, title, pos, size, style, name), programrect_(GetRect()) {
  Bind(wxEVT_PAINT, &PlacedFrame::OnPaint, this);
}

bool PlacedFrame::Show(bool show) {
  // Shown again after a hide, the frame is taken on anew.
  if (show && !IsShown()) arriving_ = true;
  return wxFrame::Show(show);
}

bool PlacedFrame::TakesReportedRect() const {
  return placing_ > 0 || !arriving_ || GetRect() == programrect_ ||
         wxGetMouseState().LeftIsDown();
}

void PlacedFrame::DoSetSize(int x, int y, int width, int height, int sizeflags) {
  // The toolkit may report the move from inside: the program's own.
  ++placing_;
  wxFrame::DoSetSize(x, y, width, height, sizeflags);
  --placing_;
  programrect_ = GetRect();
}

void PlacedFrame::OnPaint(wxPaintEvent& event) {
  event.Skip();
  if (!arriving_) return;
  arriving_ = false;
  // Not inside the paint: the move may make the toolkit paint again.
  CallAfter([this] {
    if (GetRect() != programrect_) SetSize(programrect_);
  });
}
