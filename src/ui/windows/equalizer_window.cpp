/*
 * Lays out the equalizer's controls at fixed pixel places and turns their events into engine
 * commands. Buttons, captions and checks come from tables that pair an id with its place or
 * action, and the handlers search the button and check tables by the event's id. The band controls
 * use consecutive ids, so a handler gets the slot by subtracting the first id. The handlers keep
 * no equalizer values of their own. They also steer the keyboard focus back to focus holders, so
 * that typed keys do not stay in the name field or the preset chooser.
 */
#include "ui/windows/equalizer_window.h"

#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include "dsp/eq_editing.h"
#include "platform/app_paths.h"
#include "engine/eq_commands.h"
#include "core/text_format.h"
#include "engine/transport_settings.h"
#include "engine/transport_windows.h"
#include "resources/pictures.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "ui/access/wx_windows.h"
#include "ui/controls/arrow_spin.h"
#include "ui/controls/check_button.h"
#include "ui/controls/focus_holder.h"
#include "ui/controls/image_slider.h"
#include "ui/controls/panel_font.h"
#include "ui/controls/push_button.h"

namespace {

// The frequency label of each slot.
const char* const kSlotLabels[kEqBandCount] = {
    "20Hz", "25",  "31.5", "40",  "50",  "63",   "80",  "100", "125", "160", "200",
    "250",  "315", "400",  "500", "630", "800",  "1kHz", "1.25", "1.6", "2.0", "2.5",
    "3.15", "4.0", "5.0",  "6.3", "8.0", "10",   "12.5", "16",  "20"};

// Slot i's column starts at 24 i + 2; the texts of the odd slots sit 12 pixels lower,
// so neighbouring texts never touch.
constexpr int kSlotPitch = 24;
// Left edge of a slot's column: slot 0 is at 2, slot 3 at 74 and slot 30 at 722.
int SlotX(int slot) { return kSlotPitch * slot + 2; }
int Stagger(int slot) { return slot % 2 == 1 ? 12 : 0; }
constexpr int kLevelTextWidth = 26;  // "-16.0" with room to spare, centred on the slider

// The nine push buttons from the left, with their operations and symbols.
struct ButtonSpec {
  int id;
  // Called without arguments, so an operation must find what it works on by itself.
  void (*operation)();
  const Symbol* symbol;
};
// The order here is the order on screen, since MakeButtons places the buttons one after another.
// The captions have fixed x values, so a button moved here needs its caption moved as well.
const ButtonSpec kButtons[] = {
    {ID_EQLOWER, EqLower, &EQ_LOWER},           {ID_EQRAISE, EqRaise, &EQ_RAISE},
    {ID_EQMID, EqMid, &EQ_FLATTEN},             {ID_EQCOPY, EqCopy, &EQ_COPY},
    {ID_EQPASTE, EqPaste, &EQ_PASTE},           {ID_EQRESET, EqReset, &EQ_RESET},
    {ID_EQSHIFTLEFT, EqShiftLeft, &EQ_SHIFTLEFT}, {ID_EQSHIFTRIGHT, EqShiftRight, &EQ_SHIFTRIGHT},
    {ID_EQINVERT, EqInvert, &EQ_MIRROR},
};

// The captions under the buttons; the first one spans Lower and Raise.
struct CaptionSpec {
  int id;
  const char* text;
  int x;
};
const CaptionSpec kCaptions[] = {
    {ID_EQCAPTIONZOOM, "- Zoom/Offset +", 2}, {ID_EQCAPTIONMID, "Mid", 102},
    {ID_EQCAPTIONCOPY, "Copy", 152},          {ID_EQCAPTIONPASTE, "Paste", 202},
    {ID_EQCAPTIONRESET, "Reset", 252},        {ID_EQCAPTIONSHIFTLEFT, "ShiftLeft", 302},
    {ID_EQCAPTIONSHIFTRIGHT, "ShiftRigh", 352}, {ID_EQCAPTIONINVERT, " Invert", 402},
};

// What each check of the window does with its new state.
struct CheckAction {
  int id;
  // Gets the event's integer, which is the new state of the check.
  void (*act)(int on);
};
const CheckAction kCheckActions[] = {
    {ID_EQZOOM, SetEqZoom},         {ID_EQLINK, SetEqLink},
    {ID_EQWIN_ON, SetEqualizerOn},  {ID_EQWIN_31BANDS, SetEq31Bands},
    {ID_EQWIN_EXTRA, SetEqExtraOn},
};

// Used twice: the maker reads the opening rectangle through it, and ChildFrame keeps a copy for
// storing later moves and resizes and for hiding the window.
const ChildGeometry kGeometry{&Settings::eqx, &Settings::eqy, &Settings::eqw, &Settings::eqh,
                              DoWindowEq, WINDOWEQ};

}  // namespace

EqualizerFrame::EqualizerFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : ChildFrame(title, pos, size, kGeometry) {
  // Must come before the focus call below, because it creates focus_.
  MakeControls();
  focus_->SetFocus();

  Bind(wxEVT_CHECKBOX, &EqualizerFrame::OnCheck, this);
  Bind(wxEVT_BUTTON, &EqualizerFrame::OnButton, this);
  Bind(wxEVT_SLIDER, &EqualizerFrame::OnSlider, this);
  Bind(wxEVT_SPIN_UP, &EqualizerFrame::OnSpin, this);
  Bind(wxEVT_SPIN_DOWN, &EqualizerFrame::OnSpin, this);
  Bind(wxEVT_COMBOBOX, &EqualizerFrame::OnCombo, this);
  // Bound to this one id, so OnNameEntered needs no check of its own.
  Bind(wxEVT_TEXT_ENTER, &EqualizerFrame::OnNameEntered, this, ID_EQPRESETNAME);
}

// ---- Controls -------------------------------------------------------------------------------

void EqualizerFrame::MakeButtons() {
  backgrounds_ = LoadButtonBackgrounds();
  int x = 2;
  for (const ButtonSpec& b : kButtons) {
    MakeSymbolButton(panel_, b.id, wxPoint(x, 21), backgrounds_, *b.symbol);
    x += kPushButtonWidth;
  }
  // The first caption starts at 2 and the next at 102, which leaves it the width of two 50-pixel
  // places.
  for (const CaptionSpec& c : kCaptions) new wxStaticText(panel_, c.id, c.text, wxPoint(c.x, 69));
}

void EqualizerFrame::MakeControls() {
  wxPanel* p = panel_;
  auto text = [p](int id, const char* label, int x, int y) {
    return new wxStaticText(p, id, label, wxPoint(x, y));
  };
  auto check = [p](int id, const char* label, int x, int y, int w) {
    return new CheckButton(p, id, label, wxPoint(x, y), wxSize(w, 12), false);
  };

  // The read-only chooser would swallow typed keys: the focus rests here instead.
  focus_ = new FocusHolder(p, wxPoint(0, 0));
  MakeButtons();

  check(ID_EQWIN_ON, "Equalizer", 456, 22, 80);
  check(ID_EQWIN_31BANDS, "Eq31Bands", 456, 40, 80);
  check(ID_EQWIN_EXTRA, "EqExtra", 456, 58, 80);
  check(ID_EQZOOM, "Zoom", 532, 22, 50);
  check(ID_EQLINK, "Link", 532, 40, 50);

  text(ID_EQCAPTIONPREAMP, "Offset dB", 588, 22);
  new ArrowSpin(p, ID_EQPREAMPSPIN, wxPoint(588, 34));
  text(ID_EQPREAMPTEXT, "000", 607, 40);

  text(ID_EQCAPTIONPRESET, "Preset", 652, 22);
  wxArrayString names;
  // Names are added in preset order, so an index in the chooser is also the index of the preset.
  for (const EqPreset& preset : g_sets.eqpresets) names.Add(FromUtf8(EqPresetName(preset).c_str()));
  presets_ = new wxComboBox(p, ID_EQPRESET, "", wxPoint(646, 35), wxSize(88, 20), names,
                            wxCB_READONLY);
  text(ID_EQCAPTIONNAME, "Preset Name", 652, 58);
  // Lies within the area of the name field; the focus comes here after Enter, which ends the
  // typing.
  namefocus_ = new FocusHolder(p, wxPoint(654, 74));
  // Without wxTE_PROCESS_ENTER the field would not send the event that renames the preset.
  name_ = new wxTextCtrl(p, ID_EQPRESETNAME, "", wxPoint(650, 70), wxSize(72, 23),
                         wxTE_PROCESS_ENTER);

  MakeSlots();
}

// Builds each column from top to bottom: label, slider, level text, spin. For slot 3, x is 74 and
// the stagger 12, so the label is at (74, 107), the slider at (74, 122), the level text at (71,
// 237) and the spin at (78, 250). Level texts are 26 wide in columns of 24, so neighbours would
// overlap by 2 pixels without the stagger.
void EqualizerFrame::MakeSlots() {
  for (int i = 0; i < kEqBandCount; ++i) {
    const int x = SlotX(i);
    new wxStaticText(panel_, ID_EQLABELFIRST + i, kSlotLabels[i], wxPoint(x, 95 + Stagger(i)));
    // Slots for which EqIsOctaveSlot holds get the other thumb picture, which sets them apart in
    // the row.
    const long style = wxSL_VERTICAL | (EqIsOctaveSlot(i) ? ImageSlider::kAltThumb : 0);
    new ImageSlider(panel_, ID_EQSLIDERFIRST + i, kEqSlotFlat, 0, kEqSlotMax, wxPoint(x, 122),
                    wxSize(20, 102), style);
    // Centred under the slider (its centre is x + 10).
    new wxStaticText(panel_, ID_EQLEVELFIRST + i, "0000",
                     wxPoint(x + 10 - kLevelTextWidth / 2, 225 + Stagger(i)),
                     wxSize(kLevelTextWidth, -1), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    new ArrowSpin(panel_, ID_EQSPINFIRST + i, wxPoint(x + 4, 250));
  }
}

// ---- Control events ------------------------------------------------------------------------------

void EqualizerFrame::TakeFocusFromName() {
  // Acts only when the keyboard setting is on and the name field has the focus; a focus elsewhere
  // stays where it is.
  if (svSetLoad(g_sets.usekeyboard) != 0 && wxWindow::FindFocus() == name_) focus_->SetFocus();
}

void EqualizerFrame::OnCheck(wxCommandEvent& event) {
  TakeFocusFromName();
  for (const CheckAction& c : kCheckActions)
    if (c.id == event.GetId()) return c.act(event.GetInt());
  // An id outside the table is passed on for other handlers.
  event.Skip();
}

void EqualizerFrame::OnButton(wxCommandEvent& event) {
  TakeFocusFromName();
  for (const ButtonSpec& b : kButtons)
    if (b.id == event.GetId()) return b.operation();
  event.Skip();
}

void EqualizerFrame::OnSlider(wxCommandEvent& event) {
  auto* slider = dynamic_cast<ImageSlider*>(event.GetEventObject());
  const int slot = event.GetId() - ID_EQSLIDERFIRST;
  // Checked before anything is changed: an event from another kind of control or an id outside the
  // bands is passed on, and the focus stays put.
  if (slider == nullptr || slot < 0 || slot >= kEqBandCount) return event.Skip();
  TakeFocusFromName();
  // A double-click (-1) applies the slider's value again.
  SetEqBand(slot, slider->GetValue(), 0);
}

void EqualizerFrame::OnSpin(wxSpinEvent& event) {
  // Both spin events arrive here: up gives a step of 1, down a step of -1.
  const int delta = event.GetEventType() == wxEVT_SPIN_UP ? 1 : -1;
  const int slot = event.GetId() - ID_EQSPINFIRST;
  // The preamp spin is tested by its own id first; the slot is used only after its range check.
  if (event.GetId() == ID_EQPREAMPSPIN) {
    TakeFocusFromName();
    EqPreampStep(delta);
  } else if (slot >= 0 && slot < kEqBandCount) {
    TakeFocusFromName();
    EqBandStep(slot, delta);
  } else {
    event.Skip();
  }
}

void EqualizerFrame::OnCombo(wxCommandEvent& event) {
  if (event.GetId() != ID_EQPRESET) return event.Skip();
  presets_->Refresh();
  // No selection (-1) is refused by the command like any index outside the presets.
  SelectEqPreset(presets_->GetSelection());
  focus_->SetFocus();  // typed keys go to the commands again
}

// The command takes no argument, so the new name is not handed over here.
void EqualizerFrame::OnNameEntered(wxCommandEvent&) {
  RenameEqPreset();
  namefocus_->SetFocus();
}

// ---- Making the window -------------------------------------------------------------------------------

int EqualizerWindowMake() {
  // The template constructs the frame from title, position and size; the geometry reaches
  // ChildFrame through the frame's own constructor.
  return MakeChildWindow<EqualizerFrame>("EqualizerWindowMake", WINDOWEQ, "Equalizer", kGeometry);
}
