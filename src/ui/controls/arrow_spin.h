// A small vertical arrow control (16 x 24 in the panels) that stands in for the
// toolkit's spin button, which GTK cannot draw that small. A press on the upper half
// sends wxEVT_SPIN_UP, on the lower half wxEVT_SPIN_DOWN (a wxSpinEvent with position
// 0: the control keeps no value); holding the button repeats. Handlers take a
// wxSpinEvent (wxEVT_SPIN_UP is the same event type as wxEVT_SCROLL_LINEUP).
#pragma once

#include <wx/control.h>
#include <wx/spinbutt.h>
#include <wx/timer.h>

class ArrowSpin : public wxControl {
 public:
  static constexpr int kFirstRepeatMs = 400;
  static constexpr int kRepeatMs = 70;

  ArrowSpin(wxWindow* parent, wxWindowID id, const wxPoint& pos,
            const wxSize& size = wxSize(16, 24), long style = wxSP_VERTICAL | wxSP_WRAP);

  bool Enable(bool enable = true) override;
  // The half being held: +1 up, -1 down, 0 none.
  int HeldHalf() const { return held_; }

  bool AcceptsFocus() const override { return false; }

 protected:
  wxSize DoGetBestSize() const override { return wxSize(16, 24); }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnRepeat(wxTimerEvent& event);
  void Send(int direction);
  void LetGo();

  int held_ = 0;
  wxTimer repeat_;
};
