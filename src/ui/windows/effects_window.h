// The Effects window: four columns of pitch in semitones, fine pitch, tempo and speed,
// each with its captions, vertical slider, value text and spin; the checks that select
// the effects and their quality options, the "Effects" switch, and the key-hint labels
// of the effects commands.
//
// Every control sits at a fixed place on one panel. Handlers only pass the control's
// new value to the effects commands (engine/effects_settings.h); a double click on a
// slider takes the value of the saved settings; the window's rectangle of the size set
// in use follows every move and resize.
#pragma once

#include "ui/windows/child_frame.h"

class wxSpinEvent;
class FocusHolder;

class EffectsFrame : public ChildFrame {
 public:
  EffectsFrame(const wxString& title, const wxPoint& pos, const wxSize& size);

  FocusHolder* Holder() const { return focus_; }

 private:
  void MakeControls();

  void OnCheck(wxCommandEvent& event);
  void OnSlider(wxCommandEvent& event);
  void OnSpin(wxSpinEvent& event);

  FocusHolder* focus_ = nullptr;  // where the focus rests for the command keys
};
