// The pitch, tempo and speed settings as the Effects window, the main window, the menus
// and the keys change them: each command stores the setting, shows it in the Effects
// window while that is open (and in the main window's check and the menu for the
// "Effects" switch), and raises the effects' change flag when the playing song must
// take the change. GUI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The player's effects change word: 1 when a setting of the effects has changed since the
// player's output stage last applied them. Raised by these commands and at each song's
// start while the effects are active; taken by the player's stage at its next chunk.
extern std::atomic<int32_t> g_fxchanged;

// The four value columns of the Effects window.
inline constexpr int kColumnSemitones = 0;  // pitchsemitones 0..48, shown as value - 24
inline constexpr int kColumnFine = 1;       // pitchfine 0..100, shown as value x 0.02 - 1
inline constexpr int kColumnTempo = 2;      // tempo 0..100, shown as value x 0.02 + 0.48
inline constexpr int kColumnSpeed = 3;      // speed 0..100, the same
inline constexpr int kEffectColumnCount = 4;

// "Effects" (bit 0 of effectflags): the main window's check, the menu item and the
// Effects window's check follow. The change flag goes up when it comes on with an
// effect selected.
void SetEffectsOn(int on);
// The "Effects" switch of the menu, the main window and the key: also brings up the
// Effects window when it comes on.
void SwitchEffects(int on);
// One of bits 1 to 5 of effectflags (kFxPitch .. kFxLowQualTempo); the Effects window's
// check follows. The change flag goes up while the effects are on.
void SetEffectBit(int32_t bit, int on);

// The value of a column, held to its range; the column's slider and value text follow.
// The change flag goes up while the effects are on and the column's effect is selected.
void SetEffectValue(int column, int value);
// The value of a column plus delta (the spins and the keys), held the same way.
void EffectValueStep(int column, int delta);
// The value of a column as the settings were last loaded or saved (a double click on
// the slider, the reset keys).
void RestoreEffectValue(int column);
// The column's setting now.
int EffectSetting(int column);
// The column's value text for a value: "%d" of semitones, "%.2f" of the others
// ("0", "0.00", "1.00").
std::string EffectValueText(int column, int value);

// Fills the Effects window from the settings: the six checks, the four sliders and
// value texts and the key hints. Nothing while the window does not exist.
void FillEffectsWindow();
