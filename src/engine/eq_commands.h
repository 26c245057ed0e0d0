// The equalizer editing commands: the Equalizer window's controls and the equalizer key
// commands. Each changes the current preset of g_sets through dsp/eq_editing.h, loads
// it into the running filter when the equalizer is on (EqDoParamChange: the play
// thread takes the new gains at its next block) and shows the result in the Equalizer
// window when that window exists. The button operations paint their button down while
// they work. GUI thread.
#pragma once

// ---- Displays ----------------------------------------------------------------------------------
// Slider and level text of one slot.
void ShowEqBand(int slot);
// Every control of the Equalizer window from the settings: checks, preset chooser,
// name, preamp and the 31 slots. Nothing without the window.
void FillEqWindow();

// ---- Slots ---------------------------------------------------------------------------------------
// Slot (0..30) = value (held to 0..64), with Link; the slider of slot itself moves only
// with moveslider set (a slider that reports its own move is already there).
void SetEqBand(int slot, int value, int moveslider);
// The slot's spin: +1 below 64, -1 above 0.
void EqBandStep(int slot, int delta);
// The preamp spin: +-1 dB, held to -16..16.
void EqPreampStep(int delta);

// ---- Buttons ---------------------------------------------------------------------------------------
void EqLower();
void EqRaise();
void EqMid();
void EqCopy();
void EqPaste();
void EqReset();
void EqShiftLeft();
void EqShiftRight();
void EqInvert();

// ---- Presets ------------------------------------------------------------------------------------------
// Makes index (0..15) the current preset. With the window open, the name field is first
// taken as the name of the preset being left. An index outside 0..15 is logged and
// ignored; the current preset again changes nothing.
void SelectEqPreset(int index);
// The name field entered: it becomes the current preset's name ("Preset%d" when empty).
void RenameEqPreset();

// ---- Window switches ------------------------------------------------------------------------------
// "Zoom" (eqflags bit 5) and "Link" (bit 6), with their checks in the window.
void SetEqZoom(int on);
void SetEqLink(int on);
