/*
 * Changes the effect settings and keeps the windows and the player informed. A setter stores into
 * g_sets, raises g_fxchanged when the change concerns an active effect, then refreshes the
 * widgets. The Show functions read the setting back, so they must run after the store. Steps and
 * restores go through SetEffectValue and so share its range check and flag rule.
 */
#include "engine/effects_settings.h"

#include <algorithm>

#include "dsp/effects.h"
#include "engine/key_bindings.h"
#include "core/text_format.h"
#include "engine/transport_windows.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"

std::atomic<int32_t> g_fxchanged{0};

namespace {

// One value column: its setting, range, effect bit and neutral value.
struct Column {
  // A pointer to member, so that the same code can read and write any of the four settings, in
  // g_sets as well as g_savedsets.
  int32_t Settings::*field;
  int maximum;
  int32_t bit;
};
// Indexed by the kColumn constants, so the rows must keep their order. Semitones and fine pitch
// share one effect bit.
constexpr Column kColumns[kEffectColumnCount] = {
    {&Settings::pitchsemitones, 48, kFxPitch},
    {&Settings::pitchfine, 100, kFxPitch},
    {&Settings::tempo, 100, kFxTempo},
    {&Settings::speed, 100, kFxSpeed},
};

// The Effects window's check of each bit of effectflags, bit 0 first.
struct BitCheck {
  int32_t bit;
  int checkid;
};
constexpr BitCheck kBitChecks[] = {
    {kFxOn, ID_FXON},           {kFxPitch, ID_FXPITCH},      {kFxTempo, ID_FXTEMPO},
    {kFxSpeed, ID_FXSPEED},     {kFxNoAaFilter, ID_FXNOAA},  {kFxLowQualTempo, ID_FXLOWQUAL},
};

bool ValidColumn(int column) { return column >= 0 && column < kEffectColumnCount; }

int32_t Flags() { return svSetLoad(g_sets.effectflags); }

void Raise() { g_fxchanged.store(1); }

void ShowBit(int32_t bit) {
  if (!WindowExists(WINDOWFX)) return;
  for (const BitCheck& c : kBitChecks)
    if (c.bit == bit) CheckBoxSetValue(WINDOWFX, c.checkid, (Flags() & bit) != 0);
}

void ShowValue(int column) {
  if (!WindowExists(WINDOWFX)) return;
  const int value = EffectSetting(column);
  // The slider and text ids must run in column order without gaps, since the column is added to
  // the first id.
  SliderSetValue(WINDOWFX, ID_FXSLIDERFIRST + column, value);
  StaticTextSetText(WINDOWFX, ID_FXTEXTFIRST + column, EffectValueText(column, value).c_str());
}

}  // namespace

void SetEffectsOn(int on) {
  const int32_t flags = Flags();
  const bool was = (flags & kFxOn) != 0;
  svSetStore(g_sets.effectflags, on != 0 ? flags | kFxOn : flags & ~kFxOn);
  // Switching on what is already on raises nothing, nor does switching on with no effect selected.
  if (on != 0 && !was && (flags & kFxEffectBits) != 0) Raise();
  MenuCheck(MENU_SETTINGS, MENU_EFFECTS, on != 0);
  if (WindowExists(WINDOWMAIN)) CheckBoxSetValue(WINDOWMAIN, ID_EFFECTS, on != 0);
  ShowBit(kFxOn);
}

void SwitchEffects(int on) {
  SetEffectsOn(on);
  if (on != 0) DoWindowEffects(1);
}

void SetEffectBit(int32_t bit, int on) {
  // Accepts a single bit above kFxOn: 6 & 5 leaves 4, so 6 is refused as two bits. The main switch
  // has to go through SetEffectsOn, which also updates the menu and main window.
  if (bit <= kFxOn || bit > kFxLowQualTempo || (bit & (bit - 1)) != 0) return;
  const int32_t flags = Flags();
  const int32_t now = on != 0 ? flags | bit : flags & ~bit;
  svSetStore(g_sets.effectflags, now);
  if (now != flags && (flags & kFxOn) != 0) Raise();
  ShowBit(bit);
}

int EffectSetting(int column) {
  return ValidColumn(column) ? svSetLoad(g_sets.*kColumns[column].field) : 0;
}

void SetEffectValue(int column, int value) {
  if (!ValidColumn(column)) return;
  const Column& c = kColumns[column];
  value = std::clamp(value, 0, c.maximum);
  // Compared after clamping: a step up from tempo 100 gives 101, is held to 100 and counts as
  // unchanged, so the player is not told. The slider and text are still set again.
  const bool changed = value != svSetLoad(g_sets.*c.field);
  svSetStore(g_sets.*c.field, value);
  const int32_t flags = Flags();
  if (changed && (flags & kFxOn) != 0 && (flags & c.bit) != 0) Raise();
  ShowValue(column);
}

void EffectValueStep(int column, int delta) { SetEffectValue(column, EffectSetting(column) + delta); }

void RestoreEffectValue(int column) {
  // The saved value passes through the same clamping, so one outside the range is held to it.
  if (ValidColumn(column)) SetEffectValue(column, g_savedsets.*kColumns[column].field);
}

std::string EffectValueText(int column, int value) {
  switch (column) {
    case kColumnSemitones:
      // 24 is the neutral setting and shows "0"; 0 shows "-24" and 48 shows "24".
      return StrFormat("%d", value - 24);
    case kColumnFine:
      // 50 shows "0.00" and 75 shows "0.50".
      return StrFormat("%.2f", (value - 50) * 0.02);
    default:
      // 26 shows "1.00", the unchanged rate; the ends 0 and 100 show "0.48" and "2.48".
      return StrFormat("%.2f", value * 0.02 + 0.48);
  }
}

void FillEffectsWindow() {
  if (!WindowExists(WINDOWFX)) return;
  for (const BitCheck& c : kBitChecks) ShowBit(c.bit);
  for (int column = 0; column < kEffectColumnCount; ++column) ShowValue(column);
  EffectsKeyHints();
}
