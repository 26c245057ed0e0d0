/*
 * Edits the current equalizer preset in place and keeps the state that makes zooming reversible.
 * Steps, Mid, shifts and inversions call TakeSnapshot, change the bands and then record the
 * outcome with NoteResult. That record lets the next TakeSnapshot tell a curve left by these
 * functions from one changed elsewhere. Setting a slot, pasting and restoring drop the snapshot
 * instead. An out-of-range preset index makes the editing functions return without touching either
 * preset or state.
 */
#include "dsp/eq_editing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

EqEditState g_eqedit;

namespace {

int32_t Band(const EqPreset& p, int slot) { return svSetLoad(p.bands[slot]); }
void SetBand(EqPreset& p, int slot, int32_t value) { svSetStore(p.bands[slot], value); }
int32_t Held(int32_t value) { return std::clamp<int32_t>(value, 0, kEqSlotMax); }

// Zero counts as a live snapshot: it is the factor Mid leaves, from which Raise can bring the
// curve back.
bool HasSnapshot(const EqEditState& e) { return e.zoomsteps >= 0; }

// Remembers what a step of the snapshot left in the current preset.
void NoteResult(const Settings& s, EqEditState& e) {
  e.preset = s.eqpreset;
  const EqPreset& p = s.eqpresets[s.eqpreset];
  for (int i = 0; i < kEqBandCount; ++i) e.result[i] = Band(p, i);
}

// A snapshot whose preset was changed behind its back (another preset chosen, settings
// loaded) no longer belongs to the curve shown: it is dropped.
void DropStaleSnapshot(const Settings& s, EqEditState& e) {
  if (!HasSnapshot(e)) return;
  bool same = e.preset == s.eqpreset;
  for (int i = 0; same && i < kEqBandCount; ++i)
    same = e.result[i] == Band(s.eqpresets[s.eqpreset], i);
  if (!same) EqDropSnapshot(e);
}

// Takes the snapshot when there is none: all 16 presets at factor 1.0.
void TakeSnapshot(const Settings& s, EqEditState& e) {
  // Staleness is checked first, since an old snapshot would otherwise be kept and its curve zoomed
  // into the present one.
  DropStaleSnapshot(s, e);
  if (HasSnapshot(e)) return;
  for (int k = 0; k < kEqPresetCount; ++k)
    for (int i = 0; i < kEqBandCount; ++i) SetBand(e.snapshot[k], i, Band(s.eqpresets[k], i));
  e.zoomsteps = kEqZoomUnit;
}

// trunc((snapshot - 32) x steps / 20 + 32): one integer division of the whole value,
// which truncates toward zero as the real-valued formula does.
int32_t Zoomed(int32_t snapshot, int steps) {
  // Slot 20 at 19 steps: (-12 * 19 + 640) / 20 = 412 / 20 = 20. Dividing only the product would
  // give -11 + 32 = 21. The result is not yet held to the slot range.
  return ((snapshot - kEqSlotFlat) * steps + kEqSlotFlat * kEqZoomUnit) / kEqZoomUnit;
}

// Computes all slots before writing any, so a refused step leaves both the bands and the factor as
// they were.
bool ZoomStep(EqPreset& p, EqEditState& e, int preset, int direction) {
  const int steps = std::clamp(e.zoomsteps + direction, 0, kEqZoomMaxSteps);
  int32_t out[kEqBandCount];
  bool anyinside = false;
  for (int i = 0; i < kEqBandCount; ++i) {
    out[i] = Zoomed(Band(e.snapshot[preset], i), steps);
    anyinside = anyinside || (out[i] >= 0 && out[i] <= kEqSlotMax);
  }
  // With every slot at 64, step 21 gives 1312 / 20 = 65 throughout and is refused; otherwise the
  // factor would keep growing with no visible effect and need as many Lower steps to undo.
  if (!anyinside) return false;
  e.zoomsteps = steps;
  for (int i = 0; i < kEqBandCount; ++i) SetBand(p, i, Held(out[i]));
  return true;
}

// True when some slot is not yet at the end that a step in direction goes to.
bool HasRoom(const EqPreset& p, int direction) {
  const int32_t end = direction < 0 ? 0 : kEqSlotMax;
  for (int i = 0; i < kEqBandCount; ++i)
    if (Band(p, i) != end) return true;
  return false;
}

// Works in place, so each loop runs towards the slots it reads from: a value is copied on before
// it is overwritten. The opposite order would smear one end value across all slots.
void ShiftBands(EqPreset& p, int direction) {
  if (direction < 0) {
    for (int i = 0; i < kEqBandCount - 1; ++i) SetBand(p, i, Band(p, i + 1));
  } else {
    for (int i = kEqBandCount - 1; i > 0; --i) SetBand(p, i, Band(p, i - 1));
  }
}

void InvertBands(EqPreset& p) {
  for (int i = 0; i < kEqBandCount; ++i) SetBand(p, i, kEqSlotMax - Band(p, i));
}

// Bands and preamp of from into to; the name stays.
void CopyCurve(EqPreset& to, const EqPreset& from) {
  for (int i = 0; i < kEqBandCount; ++i) SetBand(to, i, Band(from, i));
  svSetStore(to.preamp, svSetLoad(from.preamp));
}

}  // namespace

EqPreset* EqCurrentPreset(Settings& s) {
  const int32_t index = svSetLoad(s.eqpreset);
  return index >= 0 && index < kEqPresetCount ? &s.eqpresets[index] : nullptr;
}

void EqDropSnapshot(EqEditState& e) {
  e.zoomsteps = -1;
  e.preset = -1;
}

// Slot 5 set to 40 between neighbours 2 and 8 at 32 gives d = 2 on both sides: slots 3 and 4
// become 34 and 36, slots 6 and 7 become 36 and 34.
uint32_t EqSetBandValue(Settings& s, EqEditState& e, int slot, int value) {
  EqPreset* p = EqCurrentPreset(s);
  if (p == nullptr || slot < 0 || slot >= kEqBandCount) return 0;
  // Comes after the range checks, so a rejected slot leaves the snapshot usable.
  EqDropSnapshot(e);
  const int32_t v = Held(value);
  SetBand(*p, slot, v);
  if ((svSetLoad(s.eqflags) & kEqFlagLink) == 0 || !EqIsOctaveSlot(slot)) return 0;
  uint32_t filled = 0;
  auto fill = [&](int i, int32_t x) {
    SetBand(*p, i, x);
    filled |= 1u << i;
  };
  // Below: from the octave neighbour m three slots down, or flat out to slot 0.
  if (slot == 2) {
    fill(0, v);
    fill(1, v);
  } else {
    const int32_t m = Band(*p, slot - 3);
    const int32_t d = (v - m) / 3;
    fill(slot - 2, m + d);
    fill(slot - 1, m + 2 * d);
  }
  // Above: towards the neighbour n three slots up, or flat out to slot 30.
  if (slot == 29) {
    // Slot 29 has no octave neighbour above; slot + 3 would be 32, past the last band.
    fill(30, v);
  } else {
    const int32_t n = Band(*p, slot + 3);
    const int32_t d = (v - n) / 3;
    fill(slot + 1, n + 2 * d);
    fill(slot + 2, n + d);
  }
  return filled;
}

bool EqStep(Settings& s, EqEditState& e, int direction) {
  EqPreset* p = EqCurrentPreset(s);
  if (p == nullptr || direction == 0) return false;
  // Any magnitude counts as a single step.
  direction = direction < 0 ? -1 : 1;
  const bool zoom = (svSetLoad(s.eqflags) & kEqFlagZoom) != 0;
  bool changed = false;
  if (zoom) {
    // Must precede ZoomStep, which reads both the snapshot and its factor.
    TakeSnapshot(s, e);
    changed = ZoomStep(*p, e, s.eqpreset, direction);
  } else if (HasRoom(*p, direction)) {
    TakeSnapshot(s, e);
    // Slots already at the end stay while the others move, so 63 and 64 both become 64 and offset
    // steps back do not restore the difference.
    for (int i = 0; i < kEqBandCount; ++i) SetBand(*p, i, Held(Band(*p, i) + direction));
    changed = true;
  }
  if (HasSnapshot(e)) NoteResult(s, e);
  return changed;
}

void EqFlatten(Settings& s, EqEditState& e) {
  EqPreset* p = EqCurrentPreset(s);
  if (p == nullptr) return;
  TakeSnapshot(s, e);
  // Set after TakeSnapshot, which writes factor 1.0 when it takes a new copy.
  e.zoomsteps = 0;
  for (int i = 0; i < kEqBandCount; ++i) SetBand(*p, i, kEqSlotFlat);
  NoteResult(s, e);
}

void EqCopyPreset(const Settings& s, EqEditState& e) {
  const int32_t index = svSetLoad(s.eqpreset);
  if (index < 0 || index >= kEqPresetCount) return;
  CopyCurve(e.clipboard, s.eqpresets[index]);
  std::memcpy(e.clipboard.name, s.eqpresets[index].name, sizeof e.clipboard.name);
  e.copied = true;
}

bool EqPastePreset(Settings& s, EqEditState& e) {
  EqPreset* p = EqCurrentPreset(s);
  if (p == nullptr || !e.copied) return false;
  EqDropSnapshot(e);
  CopyCurve(*p, e.clipboard);
  return true;
}

void EqRestorePreset(Settings& s, const Settings& saved, EqEditState& e) {
  EqPreset* p = EqCurrentPreset(s);
  if (p == nullptr) return;
  EqDropSnapshot(e);
  CopyCurve(*p, saved.eqpresets[s.eqpreset]);
}

void EqShiftPreset(Settings& s, EqEditState& e, int direction) {
  EqPreset* p = EqCurrentPreset(s);
  if (p == nullptr || direction == 0) return;
  TakeSnapshot(s, e);
  ShiftBands(*p, direction);
  // The snapshot moves along with the preset, so the next zoom step scales the shifted curve
  // instead of bringing back the old positions.
  ShiftBands(e.snapshot[s.eqpreset], direction);
  NoteResult(s, e);
}

void EqInvertPreset(Settings& s, EqEditState& e) {
  EqPreset* p = EqCurrentPreset(s);
  if (p == nullptr) return;
  TakeSnapshot(s, e);
  InvertBands(*p);
  InvertBands(e.snapshot[s.eqpreset]);
  NoteResult(s, e);
}

// Leaves the snapshot alone, since it holds band values only.
bool EqPreampAdd(Settings& s, int delta) {
  EqPreset* p = EqCurrentPreset(s);
  if (p == nullptr) return false;
  const int32_t old = svSetLoad(p->preamp);
  const int32_t now = std::clamp<int32_t>(old + delta, -kEqPreampLimit, kEqPreampLimit);
  svSetStore(p->preamp, now);
  return now != old;
}

std::string EqPresetDefaultName(int index) { return "Preset" + std::to_string(index + 1); }

std::string EqPresetName(const EqPreset& p) {
  // The bounded length also covers a name that fills its field without a terminator.
  return std::string(p.name, strnlen(p.name, sizeof p.name));
}

bool EqRenamePreset(Settings& s, int index, std::string_view name) {
  if (index < 0 || index >= kEqPresetCount) return false;
  std::string text = name.empty() ? EqPresetDefaultName(index) : std::string(name);
  // The field holds 31 bytes and its terminator; a cut never splits a character.
  std::size_t n = std::min(text.size(), sizeof(EqPreset::name) - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  // With 30 ASCII bytes and a two-byte character, n starts at 31, where text[n] is a continuation
  // byte, so it backs up to 30 and the whole character goes.
  text.resize(n);
  EqPreset& p = s.eqpresets[index];
  if (EqPresetName(p) == text) return false;
  // Clearing the whole field removes the tail of a longer old name and supplies the terminator.
  std::memset(p.name, 0, sizeof p.name);
  std::memcpy(p.name, text.data(), text.size());
  return true;
}

std::string EqLevelText(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%0.1f", value / 2.0 - 16.0);
  return text;
}
