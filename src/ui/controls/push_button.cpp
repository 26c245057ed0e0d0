/*
 * Shows one of two bitmaps and turns a press and release inside it into a click event. OnMouse
 * keeps the press in held_ and overhead_, which IsDrawnDown combines with the forced and disabled
 * states to choose the face at the next paint. The is-down state is separate: it decides whether
 * the mouse is heeded, and does not by itself show the down face.
 */
#include "ui/controls/push_button.h"

#include <wx/dcbuffer.h>

PushButton::PushButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       const wxBitmap& up, const wxBitmap& down, bool processdown)
    : size_(size), up_(up), down_(down), processdown_(processdown) {
  // wxAutoBufferedPaintDC needs this background style. The members are set before Create, so
  // DoGetBestSize can already answer while the window is made.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, wxDefaultValidator,
         "control");
  Bind(wxEVT_PAINT, &PushButton::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &PushButton::OnMouse, this);
  Bind(wxEVT_LEFT_DCLICK, &PushButton::OnMouse, this);  // the second press of a fast pair
  Bind(wxEVT_LEFT_UP, &PushButton::OnMouse, this);
  Bind(wxEVT_MOTION, &PushButton::OnMouse, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &PushButton::OnCaptureLost, this);
}

void PushButton::SetTipName(const wxString& name) {
  tipname_ = name;
  SetToolTip(name);
}

void PushButton::SetDescriptor(const wxString& descriptor) {
  SetLabel(descriptor);
  if (tipname_.empty())
    SetToolTip(descriptor);  // the image shows no text: the descriptor is its tooltip
  else if (descriptor.StartsWith("("))
    SetToolTip(tipname_ + " " + descriptor);
  else
    SetToolTip(tipname_);
}

bool PushButton::Enable(bool enable) {
  if (!enable) LetGo();
  bool changed = wxControl::Enable(enable);
  Refresh();
  return changed;
}

void PushButton::PaintUp() {
  forced_ = false;
  Refresh();
}

void PushButton::PaintDown() {
  forced_ = true;
  Refresh();
}

void PushButton::PushDown() {
  isdown_ = true;
  Refresh();
}

void PushButton::PopUp() {
  isdown_ = false;
  LetGo();
  Refresh();
}

void PushButton::SimulateClick() {
  PushDown();
  SendClick();
}

bool PushButton::IsDrawnDown() const {
  return !IsEnabled() || forced_ || (held_ && overhead_);
}

void PushButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  dc.DrawBitmap(IsDrawnDown() ? down_ : up_, 0, 0, false);
}

void PushButton::OnMouse(wxMouseEvent& event) {
  if (!IsEnabled() || (isdown_ && !processdown_)) return;
  if (event.Moving() || event.Dragging()) {
    bool over = held_ && Inside(event.GetPosition());
    if (over != overhead_) {
      overhead_ = over;
      Refresh();
    }
    return;
  }
  if (event.LeftUp()) {
    // LetGo clears held_, so the press is remembered first.
    bool washeld = held_;
    LetGo();
    // A click is a release inside the button after a press on it.
    if (washeld && Inside(event.GetPosition())) {
      // With processdown the state flips at each click; without it the result is down, and the
      // mouse is then ignored until PopUp. State and shift key are stored before the event goes
      // out, so its handler can read them.
      isdown_ = !(processdown_ && isdown_);
      shift_ = event.ShiftDown();
      Refresh();
      SendClick();
      return;
    }
  } else {  // a press
    held_ = true;
    overhead_ = true;
    // The capture brings moves and the release here even when the pointer has left the button.
    if (!HasCapture()) CaptureMouse();
  }
  Refresh();
}

// The capture is already gone, so there is nothing to release, unlike in LetGo.
void PushButton::OnCaptureLost(wxMouseCaptureLostEvent&) {
  held_ = false;
  overhead_ = false;
  Refresh();
}

void PushButton::SendClick() {
  wxCommandEvent click(wxEVT_BUTTON, GetId());
  click.SetEventObject(this);
  HandleWindowEvent(click);
}

bool PushButton::Inside(const wxPoint& p) const {
  return p.x >= 0 && p.x < size_.x && p.y >= 0 && p.y < size_.y;
}

void PushButton::LetGo() {
  held_ = false;
  overhead_ = false;
  if (HasCapture()) ReleaseMouse();
}
