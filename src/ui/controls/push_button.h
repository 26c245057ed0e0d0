// An image push button: draws an up face or a down face and reports a click when the
// left button is released inside it after a press on it.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>

class PushButton : public wxControl {
 public:
  // The faces are drawn at 0, 0; the button owns its copies. With processdown, clicks
  // toggle the is-down state; without it, a button that is down ignores the mouse.
  PushButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
             const wxBitmap& up, const wxBitmap& down, bool processdown);

  bool Enable(bool enable = true) override;  // repaints; a disabled button looks pressed
  void PaintUp();    // clears the forced-down mark
  void PaintDown();  // forces the down face until PaintUp
  void PushDown();   // sets is-down
  void PopUp();      // clears is-down and lets go of the mouse
  // Pushes the button down and sends its click event through its own handler, from
  // which it travels to the parent window like a real click.
  void SimulateClick();

  bool WasShiftDown() const { return shift_; }
  bool IsDown() const { return isdown_; }
  bool IsForcedDown() const { return forced_; }
  // What the next paint shows: the down face while disabled, forced down, or held
  // with the pointer over the button.
  bool IsDrawnDown() const;

  bool AcceptsFocus() const override { return false; }

  // The name the button's tooltip shows: what the button stands for (a view of the List
  // window). The descriptor then stays its label, and the tooltip shows the name, with
  // a descriptor in parentheses (a note on the button's state) after it. Without a
  // name the descriptor is the tooltip.
  void SetTipName(const wxString& name);
  void SetDescriptor(const wxString& descriptor);

 protected:
  wxSize DoGetBestSize() const override { return size_; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void SendClick();
  bool Inside(const wxPoint& p) const;
  void LetGo();

  wxSize size_;
  wxBitmap up_, down_;
  bool processdown_;
  bool shift_ = false;
  bool isdown_ = false;
  bool held_ = false;       // the left button went down here and has not come up
  bool overhead_ = false;   // while held: the pointer is over the button
  bool forced_ = false;
  wxString tipname_;
};
