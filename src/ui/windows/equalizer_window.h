// The Equalizer window: one vertical slider per third-octave slot (31, also in 10-band
// mode, where the ten octave slots have the alternative thumb) with its frequency
// label, level text and spin; the row of editing push buttons; the equalizer switches,
// the Zoom and Link checks, the preamp spin and the preset chooser and name field.
//
// Every control sits at a fixed place on one panel. Handlers only pass the control's
// new value to the equalizer commands (engine/eq_commands.h); the window's rectangle of
// the size set in use follows every move and resize.
#pragma once

#include "ui/controls/button_faces.h"
#include "ui/windows/child_frame.h"

class wxComboBox;
class wxPanel;
class wxTextCtrl;
class FocusHolder;

class EqualizerFrame : public ChildFrame {
 public:
  EqualizerFrame(const wxString& title, const wxPoint& pos, const wxSize& size);

  FocusHolder* Holder() const { return focus_; }
  wxTextCtrl* NameField() const { return name_; }
  wxComboBox* Chooser() const { return presets_; }

 private:
  void MakeControls();
  void MakeButtons();
  void MakeSlots();
  // A click on a control other than the name field, while the name field has the
  // focus: the focus goes back to the holder, so typed keys reach the commands again.
  void TakeFocusFromName();

  void OnCheck(wxCommandEvent& event);
  void OnButton(wxCommandEvent& event);
  void OnSlider(wxCommandEvent& event);
  void OnSpin(wxSpinEvent& event);
  void OnCombo(wxCommandEvent& event);
  void OnNameEntered(wxCommandEvent& event);

  wxComboBox* presets_ = nullptr;
  wxTextCtrl* name_ = nullptr;
  FocusHolder* focus_ = nullptr;      // where the focus rests for the command keys
  FocusHolder* namefocus_ = nullptr;  // takes the focus after a name is entered
  ButtonBackgrounds backgrounds_;
};
