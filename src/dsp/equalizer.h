// The graphic equalizer: a bank of 10 or 31 second-order band-pass filters run in
// parallel over each output block, each band weighted by the gain of its slider and the
// preset's preamp, added to a quarter of the dry signal. With "EqExtra" the sum runs
// through the same bank a second time for steeper curves.
//
// The coefficient tables are designed for 44100 Hz; at other rates the slider values
// move across the bands in third-octave steps instead (EqSetGains).
//
// Threads: EqProcess runs on the play thread. EqSetup, EqDoParamChange, EqSetGains,
// EqSetBandGain and EqSetExtra may run on the GUI thread while a song plays. They stage
// their results under a lock held only for the few microseconds of the computation;
// EqProcess takes the staged values (and a history reset request) at the start of a
// block, so a block is never filtered half with old and half with new parameters.
#pragma once

#include <cstdint>

inline constexpr int kEqMaxBands = 31;

// One band of a coefficient table: y = alpha (x - x[n-2]) + gamma y[n-1] - beta y[n-2].
struct EqBand {
  double centre;  // centre frequency in Hz at 44100 Hz
  float beta;
  float alpha;    // (1 - beta) / 2
  float gamma;    // (1 + beta) cos(2 pi centre / 44100)
};
extern const EqBand kEqTable10[10];
extern const EqBand kEqTable31[31];

// Selects the 31-band table for bands == 31, else the 10-band one, and asks for the
// filter history to be cleared and the ring indexes reset. enable is 1 (processing
// allowed); extra is the "EqExtra" flag.
void EqSetup(int bands, int enable, int extra);
// Loads the current preset into the equalizer and computes its gains for
// g_state.samplerate. 0, or 1 after "EqDoParamChange eqpreset=%d" (the old gains stay).
// With the equalizer off it only checks the preset index.
int EqDoParamChange();
// Computes every band gain from the loaded band values, the preamp (dB) and the rate.
void EqSetGains(int is31, int preampdb);
// Gain of band (both channels) = value x 0.19508755 - 0.2, as a 32-bit float.
void EqSetBandGain(int band, double value);
// -16 + 0.5 v for v in 0..64; 0.0 for any other v.
double EqDbFromIndex(int v);
// The shift in third-octave slots that EqSetGains applies at rate (0 down to -7).
int EqRateShift(int rate);
// The "EqExtra" switch: sets or clears bit 3 of eqflags and the extra flag at once,
// without touching the history.
void EqSetExtra(int on);
// Filters bytes/4 stereo frames of block in place; a trailing partial frame is left
// untouched. Returns bytes.
int EqProcess(int16_t* block, int bytes);
// Rounds to the nearest integer, halves to even, saturated to -32768..32767.
int RoundToSample(float value);

// Test view: the staged gain of band (what the next block will use).
float EqStagedGainForTest(int band);
// Test view: staged values are waiting for the next block (the play thread has not
// taken them yet).
bool EqStagedPendingForTest();
// Test hook: filter with the 128-bit kernel even where the 256-bit one could run.
void EqUsePortableKernelForTest(bool on);
