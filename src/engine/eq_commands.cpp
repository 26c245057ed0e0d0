/*
 * Carries out the equalizer edits on the current preset in g_sets, with g_eqedit as the editing
 * state passed along to most of them. A command changes the preset first, then loads it into the
 * filter if the equalizer is on, and redraws from the stored values. The window is optional
 * throughout: without it the settings and the filter still change and only the drawing is skipped.
 * Whole-curve edits end in Apply, while single slots and the preamp redraw just what they touched.
 */
#include "engine/eq_commands.h"

#include <string>

#include "dsp/eq_editing.h"
#include "dsp/equalizer.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"

namespace {

bool Window() { return WindowExists(WINDOWEQ); }

int32_t Flags() { return svSetLoad(g_sets.eqflags); }

// The running filter takes the current preset; it only plays while the equalizer is on.
void LoadIntoFilter() {
  // Bit 0 of eqflags is the on switch; with it clear an edit stays in g_sets and the filter is not
  // told.
  if ((Flags() & 1) != 0) EqDoParamChange();
}

void ShowEqBands() {
  if (!Window()) return;
  for (int i = 0; i < kEqBandCount; ++i) ShowEqBand(i);
}

// The change of a whole curve: into the filter, then onto the screen.
void Apply() {
  LoadIntoFilter();
  ShowEqBands();
}

void ShowPreamp() {
  const EqPreset* p = EqCurrentPreset(g_sets);
  if (Window() && p != nullptr) StaticTextSetValue(WINDOWEQ, ID_EQPREAMPTEXT, svSetLoad(p->preamp));
}

void ShowName() {
  const EqPreset* p = EqCurrentPreset(g_sets);
  if (Window() && p != nullptr) EditTextSetText(WINDOWEQ, ID_EQPRESETNAME, EqPresetName(*p).c_str());
}

// The chooser holds the 16 names, the current preset selected.
void FillChooser() {
  if (!Window()) return;
  PopupButtonClear(WINDOWEQ, ID_EQPRESET);
  for (const EqPreset& p : g_sets.eqpresets)
    PopupButtonAppend(WINDOWEQ, ID_EQPRESET, EqPresetName(p).c_str());
  const int32_t current = svSetLoad(g_sets.eqpreset);
  // A stored preset number outside 0..15 selects nothing, though the names are still listed.
  if (current >= 0 && current < kEqPresetCount) PopupButtonSetValue(WINDOWEQ, ID_EQPRESET, current);
}

// The name field's text becomes the current preset's name; the chooser follows a change.
// True when the name changed.
bool TakeNameField() {
  char name[sizeof(EqPreset::name)];
  std::size_t length = 0;
  EditTextGetText(WINDOWEQ, ID_EQPRESETNAME, name, sizeof name, &length);
  // The text goes to whichever preset is current at this moment, so a caller that changes presets
  // must call this before storing the new number.
  if (!EqRenamePreset(g_sets, svSetLoad(g_sets.eqpreset), std::string(name, length)))
    return false;
  FillChooser();
  return true;
}

// A push button's operation, its button painted down while it works.
void ButtonOperation(int id, void (*operation)()) {
  if (Window()) PushButtonPaintDown(WINDOWEQ, id);
  // The operation runs with or without the window, so a key command works while it is closed. It
  // is a plain function pointer, so the lambdas passed in capture nothing and work on the globals.
  operation();
  if (Window()) PushButtonPaintUp(WINDOWEQ, id);
}

// A window switch: the bit of eqflags and the window's check.
void SetSwitch(int32_t bit, int checkid, int on) {
  const int32_t flags = Flags();
  // Only this bit changes: with flags 5 and bit 32, on stores 37 and off brings back 5. The filter
  // is not reloaded for these switches.
  svSetStore(g_sets.eqflags, on != 0 ? flags | bit : flags & ~bit);
  if (Window()) CheckBoxSetValue(WINDOWEQ, checkid, on);
}

}  // namespace

void ShowEqBand(int slot) {
  const EqPreset* p = EqCurrentPreset(g_sets);
  if (!Window() || p == nullptr || slot < 0 || slot >= kEqBandCount) return;
  const int32_t value = svSetLoad(p->bands[slot]);
  SliderSetValue(WINDOWEQ, ID_EQSLIDERFIRST + slot, value);
  StaticTextSetText(WINDOWEQ, ID_EQLEVELFIRST + slot, EqLevelText(value).c_str());
}

void FillEqWindow() {
  if (!Window()) return;
  const int32_t flags = Flags();
  CheckBoxSetValue(WINDOWEQ, ID_EQWIN_ON, flags & 1);
  CheckBoxSetValue(WINDOWEQ, ID_EQWIN_31BANDS, flags & 4);
  CheckBoxSetValue(WINDOWEQ, ID_EQWIN_EXTRA, flags & 8);
  CheckBoxSetValue(WINDOWEQ, ID_EQZOOM, flags & kEqFlagZoom);
  CheckBoxSetValue(WINDOWEQ, ID_EQLINK, flags & kEqFlagLink);
  FillChooser();
  ShowName();
  ShowPreamp();
  ShowEqBands();
}

void SetEqBand(int slot, int value, int moveslider) {
  if (slot < 0 || slot >= kEqBandCount) {
    svLog("SetEqBand slot %d out of range", slot);
    return;
  }
  // The result is a mask of slots that moved through Link, bit i for slot i; a mask of 5 has slots
  // 0 and 2 redrawn below.
  const uint32_t linked = EqSetBandValue(g_sets, g_eqedit, slot, value);
  if (Window()) {
    const EqPreset* p = EqCurrentPreset(g_sets);
    if (p != nullptr) {
      // The stored value is read back instead of using the argument, because storing holds it to
      // 0..64: a value of 70 is shown as 64.
      const int32_t v = svSetLoad(p->bands[slot]);
      StaticTextSetText(WINDOWEQ, ID_EQLEVELFIRST + slot, EqLevelText(v).c_str());
      if (moveslider != 0) SliderSetValue(WINDOWEQ, ID_EQSLIDERFIRST + slot, v);
    }
    for (int i = 0; i < kEqBandCount; ++i)
      if ((linked >> i) & 1) ShowEqBand(i);
  }
  // Loaded once, after the slot and its linked slots are all stored, and also when the window is
  // closed.
  LoadIntoFilter();
}

void EqBandStep(int slot, int delta) {
  const EqPreset* p = EqCurrentPreset(g_sets);
  if (p == nullptr || slot < 0 || slot >= kEqBandCount) return;
  const int32_t v = svSetLoad(p->bands[slot]);
  // Only the sign of delta counts, so 5 also moves the slot by one. At 64 or 0 a further step does
  // nothing, not even a filter load.
  if (delta > 0 && v < kEqSlotMax) SetEqBand(slot, v + 1, 1);
  if (delta < 0 && v > 0) SetEqBand(slot, v - 1, 1);
}

void EqPreampStep(int delta) {
  EqPreampAdd(g_sets, delta);
  ShowPreamp();
  LoadIntoFilter();
}

void EqLower() {
  ButtonOperation(ID_EQLOWER, [] {
    // When EqStep returns false the filter is left alone, but the sliders are still redrawn from
    // the preset.
    if (EqStep(g_sets, g_eqedit, -1))
      Apply();
    else
      ShowEqBands();
  });
}

void EqRaise() {
  ButtonOperation(ID_EQRAISE, [] {
    if (EqStep(g_sets, g_eqedit, 1))
      Apply();
    else
      ShowEqBands();
  });
}

void EqMid() {
  ButtonOperation(ID_EQMID, [] {
    EqFlatten(g_sets, g_eqedit);
    Apply();
  });
}

void EqCopy() {
  ButtonOperation(ID_EQCOPY, [] { EqCopyPreset(g_sets, g_eqedit); });
}

void EqPaste() {
  ButtonOperation(ID_EQPASTE, [] {
    // A false result leaves filter and screen untouched; ButtonOperation still paints the button
    // up after this return.
    if (!EqPastePreset(g_sets, g_eqedit)) return;
    Apply();
    // Apply covers the filter and the bands only, so the preamp text is refreshed separately.
    ShowPreamp();
  });
}

void EqReset() {
  ButtonOperation(ID_EQRESET, [] {
    EqRestorePreset(g_sets, g_savedsets, g_eqedit);
    Apply();
    ShowPreamp();
  });
}

void EqShiftLeft() {
  ButtonOperation(ID_EQSHIFTLEFT, [] {
    EqShiftPreset(g_sets, g_eqedit, -1);
    Apply();
  });
}

void EqShiftRight() {
  ButtonOperation(ID_EQSHIFTRIGHT, [] {
    EqShiftPreset(g_sets, g_eqedit, 1);
    Apply();
  });
}

void EqInvert() {
  ButtonOperation(ID_EQINVERT, [] {
    EqInvertPreset(g_sets, g_eqedit);
    Apply();
  });
}

void SelectEqPreset(int index) {
  if (index == svSetLoad(g_sets.eqpreset)) return;
  if (index < 0) {
    svLog("OnPopupEqPreset preset %d < 0", index);
    return;
  }
  if (index >= kEqPresetCount) {
    svLog("OnPopupEqPreset preset %d >= max %d", index, kEqPresetCount);
    return;
  }
  if (Window()) {
    // The name must be taken while the old preset is still current. Going from 2 to 5, the field's
    // text is stored in preset 2; a changed name also refills the chooser with 2 selected, so 5 is
    // selected after that.
    TakeNameField();
    PopupButtonSetValue(WINDOWEQ, ID_EQPRESET, index);
  }
  EqDropSnapshot(g_eqedit);
  svSetStore(g_sets.eqpreset, index);
  ShowName();
  ShowPreamp();
  // Comes after eqpreset is stored, since both the filter and the band display take their values
  // from the current preset.
  Apply();
}

void RenameEqPreset() {
  if (!Window() || EqCurrentPreset(g_sets) == nullptr) return;
  TakeNameField();
  // The field shows what was stored: a default name for an empty field, a long name cut.
  ShowName();
}

void SetEqZoom(int on) { SetSwitch(kEqFlagZoom, ID_EQZOOM, on); }
void SetEqLink(int on) { SetSwitch(kEqFlagLink, ID_EQLINK, on); }
