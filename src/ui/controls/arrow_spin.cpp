#include "ui/controls/arrow_spin.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "ui/controls/colours.h"

ArrowSpin::ArrowSpin(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                     long style)
    : repeat_(this) {
  // The spin-button style bits (vertical, wrap) describe what this control always is;
  // they are not window styles and are not passed on.
  (void)style;
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE);
  Bind(wxEVT_PAINT, &ArrowSpin::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &ArrowSpin::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &ArrowSpin::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &ArrowSpin::OnLeftUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &ArrowSpin::OnCaptureLost, this);
  Bind(wxEVT_TIMER, &ArrowSpin::OnRepeat, this);
}

bool ArrowSpin::Enable(bool enable) {
  if (!enable) LetGo();
  bool changed = wxControl::Enable(enable);
  Refresh();
  return changed;
}

// Drawn from whole-pixel rectangles only, so every edge is crisp: a rounded frame, a
// divider, and in each half a triangle of rows 1, 3, 5 and 7 pixels wide.
void ArrowSpin::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const ColourSet& normal = NormalColours();
  const wxSize s = GetClientSize();
  const int w = s.x, h = s.y, mid = h / 2;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetParent()->GetBackgroundColour()));
  dc.DrawRectangle(0, 0, w, h);

  auto rect = [&dc](int x, int y, int rw, int rh, const wxColour& c) {
    dc.SetBrush(wxBrush(c));
    dc.DrawRectangle(x, y, rw, rh);
  };
  const wxColour frame = normal.dark.colour.ChangeLightness(80);
  // The frame with cut corners, then the two faces.
  rect(1, 0, w - 2, h, frame);
  rect(0, 1, w, h - 2, frame);
  const wxColour face = normal.light.colour;
  const wxColour pressed = normal.dark.colour.ChangeLightness(115);
  rect(1, 1, w - 2, mid - 1, held_ > 0 ? pressed : face);
  rect(1, mid + 1, w - 2, h - mid - 2, held_ < 0 ? pressed : face);

  const wxColour ink = IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                   : normal.dark.colour.ChangeLightness(90);
  // Triangles of rows 2, 4, 6 and 8 pixels wide, centred in each half.
  const int up = 1 + (mid - 1 - 4) / 2, down = mid + 1 + (h - mid - 2 - 4) / 2;
  for (int row = 0; row < 4; ++row) {
    const int wu = 2 * (row + 1), wd = 2 * (4 - row);
    rect(w / 2 - wu / 2, up + row, wu, 1, ink);
    rect(w / 2 - wd / 2, down + row, wd, 1, ink);
  }
}

void ArrowSpin::OnLeftDown(wxMouseEvent& event) {
  if (!IsEnabled()) return;
  held_ = event.GetPosition().y < GetClientSize().y / 2 ? 1 : -1;
  if (!HasCapture()) CaptureMouse();
  Refresh();
  Send(held_);
  if (held_ != 0) repeat_.StartOnce(kFirstRepeatMs);
}

void ArrowSpin::OnLeftUp(wxMouseEvent&) { LetGo(); }

void ArrowSpin::OnCaptureLost(wxMouseCaptureLostEvent&) {
  held_ = 0;
  repeat_.Stop();
  Refresh();
}

void ArrowSpin::OnRepeat(wxTimerEvent&) {
  if (held_ == 0) return;
  Send(held_);
  if (held_ != 0) repeat_.StartOnce(kRepeatMs);
}

void ArrowSpin::Send(int direction) {
  wxSpinEvent spin(direction > 0 ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, GetId());
  spin.SetPosition(0);
  spin.SetEventObject(this);
  HandleWindowEvent(spin);
}

void ArrowSpin::LetGo() {
  held_ = 0;
  repeat_.Stop();
  if (HasCapture()) ReleaseMouse();
  Refresh();
}
