/*
 * Builds the effects window from constant tables and turns its control events into calls of the
 * effects commands. The constructor lays out the controls, puts the focus on the holder and then
 * binds the handlers. A handler gets its column, or its row in the check table, back from the
 * control's id, so the ids and the table rows have to stay in step. The base class stores the
 * rectangle and handles closing through kGeometry, which the maker also reads to place a new
 * window.
 */
#include "ui/windows/effects_window.h"

#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/wx.h>

#include "dsp/effects.h"
#include "engine/effects_settings.h"
#include "engine/key_commands.h"
#include "engine/transport_windows.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "ui/controls/arrow_spin.h"
#include "ui/controls/check_button.h"
#include "ui/controls/focus_holder.h"
#include "ui/controls/image_slider.h"

namespace {

// One value column: where it starts, its captions and its slider's range and start.
struct ColumnSpec {
  int x;
  const char* caption;
  // Null leaves out the second caption line, as in the fine pitch column.
  const char* unit;
  int maximum;
  // The slider's start, half of the maximum in every row: 24 of 48 or 50 of 100.
  int value;
};
// A row's index is the column number: it is added to the first slider, text and spin ids and
// passed to the commands. Swapping rows without the ids and commands would make a slider drive
// another effect.
const ColumnSpec kColumnSpecs[kEffectColumnCount] = {
    {32, "Pitch", "   semitones", 48, 24},
    {92, "Pitch", nullptr, 100, 50},
    {152, "Tempo", "  x", 100, 50},
    {212, "Speed", "   x", 100, 50},
};

// The checks: their bit of effectflags, label, place and style.
struct CheckSpec {
  int id;
  int32_t bit;
  const char* label;
  int x, y;
  bool alert;
};
// Both MakeControls and OnCheck walk this table, so a new row gets its control and its handling
// together.
const CheckSpec kChecks[] = {
    {ID_FXON, kFxOn, "Effects", 36, 191, true},
    {ID_FXPITCH, kFxPitch, "Pitch", 96, 191, false},
    {ID_FXTEMPO, kFxTempo, "Tempo", 156, 191, false},
    {ID_FXSPEED, kFxSpeed, "Speed", 216, 191, false},
    {ID_FXNOAA, kFxNoAaFilter, "No AA Filter", 36, 221, true},
    {ID_FXLOWQUAL, kFxLowQualTempo, "Low Qual Tempo", 156, 221, true},
};

// The key-hint labels, 6291 to 6305, in order.
const wxPoint kHints[kFxHintLast - kFxHintFirst + 1] = {
    {36, 204},  {96, 204},  {54, 161},  {54, 172},  {114, 161},
    {114, 172}, {116, 90},  {156, 204}, {174, 161}, {174, 172},
    {176, 110}, {216, 204}, {234, 161}, {234, 172}, {236, 110},
};

// Pointers to members, not addresses, let the base class pick the array element of the size set in
// use at each store.
const ChildGeometry kGeometry{&Settings::effx, &Settings::effy, &Settings::effw, &Settings::effh,
                              DoWindowEffects, WINDOWFX};

}  // namespace

EffectsFrame::EffectsFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : ChildFrame(title, pos, size, kGeometry) {
  // This has to run before SetFocus, because it creates the holder that focus_ points to; the
  // panel already exists from the base constructor.
  MakeControls();
  focus_->SetFocus();

  Bind(wxEVT_CHECKBOX, &EffectsFrame::OnCheck, this);
  Bind(wxEVT_SLIDER, &EffectsFrame::OnSlider, this);
  Bind(wxEVT_SPIN_UP, &EffectsFrame::OnSpin, this);
  Bind(wxEVT_SPIN_DOWN, &EffectsFrame::OnSpin, this);
}

// ---- Controls -------------------------------------------------------------------------------

void EffectsFrame::MakeControls() {
  wxPanel* p = panel_;
  // The window takes command keys: the focus rests here.
  focus_ = new FocusHolder(p, wxPoint(0, 0));
  // Column by column: captions, slider, value text, spin; the first two switches sit
  // under the pitch columns.
  for (int column = 0; column < kEffectColumnCount; ++column) {
    const ColumnSpec& c = kColumnSpecs[column];
    new wxStaticText(p, wxID_ANY, c.caption, wxPoint(c.x, 8));
    if (c.unit != nullptr) new wxStaticText(p, wxID_ANY, c.unit, wxPoint(c.x, 23));
    new ImageSlider(p, ID_FXSLIDERFIRST + column, c.value, 0, c.maximum, wxPoint(c.x + 2, 45),
                    wxSize(20, 102), wxSL_VERTICAL);
    // The starting text has the shape of a value, with a decimal place in the fine pitch column
    // only.
    new wxStaticText(p, ID_FXTEXTFIRST + column, column == kColumnFine ? "-00.0" : "-000",
                     wxPoint(c.x + 2, 148));
    new ArrowSpin(p, ID_FXSPINFIRST + column, wxPoint(c.x + 4, 161));
  }
  for (const CheckSpec& c : kChecks)
    new CheckButton(p, c.id, c.label, wxPoint(c.x, c.y), wxSize(80, 12), c.alert);
  // The range includes kFxHintLast, hence the + 1 in the array size. Id 6293 takes kHints[2], the
  // point (54, 161). The labels start empty.
  for (int id = kFxHintFirst; id <= kFxHintLast; ++id)
    new wxStaticText(p, id, "", kHints[id - kFxHintFirst]);
}

// ---- Control events ------------------------------------------------------------------------------

void EffectsFrame::OnCheck(wxCommandEvent& event) {
  for (const CheckSpec& c : kChecks) {
    if (c.id != event.GetId()) continue;
    // The window's "Effects" is the switch itself: it is open already.
    if (c.bit == kFxOn)
      SetEffectsOn(event.GetInt());
    else
      SetEffectBit(c.bit, event.GetInt());
    return;
  }
  event.Skip();
}

void EffectsFrame::OnSlider(wxCommandEvent& event) {
  auto* slider = dynamic_cast<ImageSlider*>(event.GetEventObject());
  const int column = event.GetId() - ID_FXSLIDERFIRST;
  // An event from another control or outside the four columns is passed on, so the commands only
  // get columns 0 to 3.
  if (slider == nullptr || column < 0 || column >= kEffectColumnCount) return event.Skip();
  // A double click (-1) puts the value of the saved settings back.
  if (event.GetInt() == -1)
    RestoreEffectValue(column);
  else
    SetEffectValue(column, slider->GetValue());
}

void EffectsFrame::OnSpin(wxSpinEvent& event) {
  const int column = event.GetId() - ID_FXSPINFIRST;
  if (column < 0 || column >= kEffectColumnCount) return event.Skip();
  // Both directions share this handler; the event type alone gives the sign of the step.
  EffectValueStep(column, event.GetEventType() == wxEVT_SPIN_UP ? 1 : -1);
}

// ---- Making the window -------------------------------------------------------------------------------

int EffectsWindowMake() {
  return MakeChildWindow<EffectsFrame>("EffectsWindowMake", WINDOWFX, "Effects", kGeometry);
}
