// Editing the equalizer presets of a settings record: the operations behind the
// Equalizer window's sliders, spins and buttons and the equalizer key commands, as plain
// functions of a record and of the editing state of the run. They change the current
// preset (eqpreset) only; showing the result and loading it into the running filter is
// the caller's part (engine/eq_commands.h). Band and preamp fields are written with
// svSetStore, since the play thread reads them when a song's output opens.
//
// The zoom snapshot: the Lower and Raise buttons in zoom mode scale the curve around
// 0 dB from a copy of the presets taken at the first such step, so that repeated steps
// never lose detail to rounding. The factor is kept as a whole number of 5 % steps, so
// Mid followed by any number of Raise and Lower steps gives back every slot exactly.
// A direct change of a slot, a preset change, Paste and Reset drop the snapshot; so
// does any change of the preset made elsewhere (a settings load), which the state
// notices by comparing the preset with the result of its own last step.
//
// GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings_record.h"

inline constexpr int kEqSlotMax = 64;          // a slot's value: 0 (-16 dB) .. 64 (+16 dB)
inline constexpr int kEqSlotFlat = 32;         // 0 dB
inline constexpr int kEqPreampLimit = 16;      // preamp -16 .. 16 dB
inline constexpr int kEqZoomUnit = 20;         // zoom steps per factor 1.0 (5 % each)
inline constexpr int kEqZoomMaxSteps = 64 * kEqZoomUnit;  // beyond it every curve clips
inline constexpr int32_t kEqFlagZoom = 32;     // eqflags bit 5: Lower/Raise zoom
inline constexpr int32_t kEqFlagLink = 64;     // eqflags bit 6: octave slots drag neighbours

// The editing state of the run.
struct EqEditState {
  EqPreset clipboard{};        // what Copy took
  bool copied = false;         // Copy has run: Paste has something to paste
  EqPreset snapshot[kEqPresetCount]{};  // the presets when the snapshot was taken
  int zoomsteps = -1;          // zoom factor in 5 % steps (20 = 1.0); negative: no snapshot
  int preset = -1;             // the preset the snapshot's last step wrote
  int32_t result[kEqBandCount]{};  // and the bands it left there
};
extern EqEditState g_eqedit;

// True for the ten octave slots 2, 5, 8, ..., 29 (the 10-band equalizer's bands).
constexpr bool EqIsOctaveSlot(int slot) { return slot >= 2 && slot <= 29 && slot % 3 == 2; }

// The current preset of s, or null when eqpreset is outside 0..15.
EqPreset* EqCurrentPreset(Settings& s);

void EqDropSnapshot(EqEditState& e);

// Slot = value (held to 0..64); drops the snapshot. With Link on and an octave slot,
// the slots up to its octave neighbours follow on straight lines (integer steps,
// truncated toward zero); the outermost slots 0, 1 (from slot 2) and 30 (from slot 29)
// take the value itself. Returns the mask (bit = slot) of the slots filled by Link, 0
// for none; a slot outside 0..30 changes nothing.
uint32_t EqSetBandValue(Settings& s, EqEditState& e, int slot, int value);

// Lower (-1) or Raise (+1). Offset mode (Zoom off): every slot by 1, held to 0..64; when
// every slot is already at that end nothing changes. Zoom mode: the factor by one step
// (never below 0), every slot = trunc((snapshot - 32) x factor + 32) held to 0..64;
// when all 31 results would lie outside 0..64 nothing changes, the factor included.
// Both take the snapshot first when there is none. True when the bands changed.
bool EqStep(Settings& s, EqEditState& e, int direction);
// Mid: every slot 32 and the factor 0 (a following zoom Raise brings the snapshot curve
// back in 5 % steps).
void EqFlatten(Settings& s, EqEditState& e);
// Copy: the whole current preset (bands, preamp, name) into the clipboard.
void EqCopyPreset(const Settings& s, EqEditState& e);
// Paste: bands and preamp from the clipboard, the name stays; drops the snapshot.
// Nothing before the first Copy. True when pasted.
bool EqPastePreset(Settings& s, EqEditState& e);
// Reset: bands and preamp of the current preset from saved (the settings as last loaded
// or saved); drops the snapshot.
void EqRestorePreset(Settings& s, const Settings& saved, EqEditState& e);
// ShiftLeft (-1): every slot takes the next slot's value (slot 30 keeps its own);
// ShiftRight (+1): every slot takes the previous one's (slot 0 keeps its own). In the
// preset and in the snapshot alike.
void EqShiftPreset(Settings& s, EqEditState& e, int direction);
// Invert: every slot = 64 - slot, in the preset and in the snapshot.
void EqInvertPreset(Settings& s, EqEditState& e);
// The preamp by delta dB, held to -16..16. True when it changed.
bool EqPreampAdd(Settings& s, int delta);

// "Preset%d" with the number (1..16) of preset index.
std::string EqPresetDefaultName(int index);
// The stored name of a preset (never reads past its field).
std::string EqPresetName(const EqPreset& p);
// Renames preset index: an empty name gives "Preset%d" with its number; a name longer
// than the field's 31 bytes is cut on a UTF-8 character boundary. True when the stored
// name changed; an index outside 0..15 changes nothing.
bool EqRenamePreset(Settings& s, int index, std::string_view name);

// A slot's level as the window shows it: "%0.1f" of its dB (0 -> "-16.0").
std::string EqLevelText(int value);
