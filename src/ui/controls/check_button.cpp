/*
 * Draws a checkbox as a small coloured square and keeps its text in a separate static text beside
 * it, a child of the same parent. A press captures the mouse, and a release over the control flips
 * the value, repaints and sends wxEVT_CHECKBOX. Hiding and cutting are separate flags that
 * together decide whether the square shows.
 */
#include "ui/controls/check_button.h"

#include <wx/dcbuffer.h>

#include "ui/controls/image_ops.h"

namespace {

const wxColour kOffColour(70, 104, 238);
const wxColour kOnColour(117, 213, 112);
const wxColour kAlertColour(255, 0, 0);

// A square filled with the colour and outlined in black.
wxBitmap Square(const wxColour& fill) {
  const int n = CheckButton::kSquare;
  wxImage image = FillImage(n, n, *wxBLACK);
  image.SetRGB(wxRect(1, 1, n - 2, n - 2), fill.Red(), fill.Green(), fill.Blue());
  return wxBitmap(image);
}

}  // namespace

CheckButton::CheckButton(wxWindow* parent, wxWindowID id, const wxString& label,
                         const wxPoint& pos, const wxSize& size, bool alert,
                         const wxValidator& validator, const wxString& name)
    : offsquare_(Square(kOffColour)),
      onsquare_(Square(kOnColour)),
      alertsquare_(Square(kAlertColour)),
      alert_(alert),
      text_(label),
      creationsize_(size) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, id, pos, wxSize(kSide, kSide), wxBORDER_NONE, validator, name);
  // SetLabelText shows an ampersand literally, where a label given to the constructor would treat
  // it as a mnemonic mark.
  label_ = new wxStaticText(parent, wxID_ANY, wxEmptyString, pos + wxPoint(kSide, -1));
  label_->SetLabelText(label);
  Bind(wxEVT_PAINT, &CheckButton::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CheckButton::OnMouse, this);
  // The second press of a quick pair arrives as a double click; unbound, that click would be lost.
  Bind(wxEVT_LEFT_DCLICK, &CheckButton::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &CheckButton::OnMouse, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CheckButton::OnCaptureLost, this);
}

void CheckButton::SetValue(bool on) {
  on_ = on;
  Refresh();
}

// While hidden, the text is only stored; ShowButton puts it on the label.
void CheckButton::SetDescriptor(const wxString& text) {
  text_ = text;
  if (!hidden_) label_->SetLabelText(text);
}

void CheckButton::HideButton() {
  hidden_ = true;
  Hide();
  label_->SetLabelText(wxEmptyString);
}

void CheckButton::ShowButton() {
  hidden_ = false;
  Show(!cut_);
  label_->SetLabelText(text_);
}

// Affects the square alone: the label keeps its text, and a hidden button stays hidden when uncut.
void CheckButton::SetCut(bool cut) {
  cut_ = cut;
  Show(!hidden_ && !cut_);
}

// Makes the same choice as OnPaint, so the two must change together.
wxColour CheckButton::SquareColour(bool on) const {
  return on ? (alert_ ? kAlertColour : kOnColour) : kOffColour;
}

void CheckButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  const wxBitmap& square = on_ ? (alert_ ? alertsquare_ : onsquare_) : offsquare_;
  const int inset = (kSide - kSquare) / 2;
  if (IsEnabled()) {
    dc.DrawBitmap(square, inset, inset, false);
  } else {
    // Disabled: the square faded halfway into the background.
    wxImage faded = square.ConvertToImage();
    wxImage back = FillImage(kSquare, kSquare, GetParent()->GetBackgroundColour());
    // Mid-grey as the mask, 128 of 255, weighs both images about equally.
    wxImage half = FillImage(kSquare, kSquare, wxColour(128, 128, 128));
    dc.DrawBitmap(wxBitmap(BlendImage(back, faded, half, 0, 0)), inset, inset, false);
  }
}

void CheckButton::OnMouse(wxMouseEvent& event) {
  if (!IsEnabled()) return;
  if (event.LeftUp()) {
    bool washeld = held_;
    held_ = false;
    if (HasCapture()) ReleaseMouse();
    wxPoint p = event.GetPosition();
    // Capture also delivers releases outside the control, even at negative positions; those cancel
    // the click.
    if (washeld && p.x >= 0 && p.x < kSide && p.y >= 0 && p.y < kSide) Toggle();
    return;
  }
  held_ = true;
  if (!HasCapture()) CaptureMouse();
}

void CheckButton::OnCaptureLost(wxMouseCaptureLostEvent&) { held_ = false; }

// The value changes before the event goes out, so handlers see the new state. SetValue alone sends
// none.
void CheckButton::Toggle() {
  SetValue(!on_);
  wxCommandEvent click(wxEVT_CHECKBOX, GetId());
  click.SetInt(on_ ? 1 : 0);
  click.SetEventObject(this);
  HandleWindowEvent(click);
}
