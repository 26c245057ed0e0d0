// The graphic equalizer: a bank of 10 or 31 second-order band-pass filters run in
// parallel over each output block, each band weighted by the gain of its slider and the
// preset's preamp, added to a quarter of the dry signal. With "EqExtra" the sum runs
// through the same bank a second time for steeper curves.
//
// The coefficient tables are designed for 44100 Hz; at other rates the slider values
// move across the bands in third-octave steps instead (EqDoParamChange).
//
// The parameters the GUI sets (the band table, the preset's band values and preamp,
// "EqExtra") are shared by every output stage; what a stage filters with (the gains for
// its song's rate, the filter history) is its own EqRun, so any number of songs can be
// filtered at once, each as it would be alone.
//
// Threads: EqRun::Process runs on its stage's thread. EqSetup, EqSetBands,
// EqDoParamChange and EqSetExtra may run on any thread (the GUI thread while
// songs play, a stage's thread when its song's output opens). They stage their values
// under a lock held only for the few microseconds of the copy; each run takes the staged
// values (and a history reset request) at the start of a block, so a block is never
// filtered half with old and half with new parameters.
#pragma once

#include <cstdint>
#include <memory>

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

// Selects the 31-band table for bands == 31, else the 10-band one, and asks every run to
// clear its filter history and reset its ring indexes at its next block. enable is 1
// (processing allowed); extra is the "EqExtra" flag.
void EqSetup(int bands, int enable, int extra);
// The same without the history reset of the runs (a song's output opening: only its own
// run starts afresh, EqRun::SongStart).
void EqSetBands(int bands, int extra);
// Loads the current preset's band values and preamp into the equalizer; each run
// computes its gains from them for its song's rate. 0, or 1 after "EqDoParamChange
// eqpreset=%d" (the old values stay). With the equalizer off it only checks the preset
// index.
int EqDoParamChange();
// -16 + 0.5 v for v in 0..64; 0.0 for any other v.
double EqDbFromIndex(int v);
// The shift in third-octave slots that the gains get at rate (0 down to -7).
int EqRateShift(int rate);
// The "EqExtra" switch: sets or clears bit 3 of eqflags and the extra flag at once,
// without touching the history.
void EqSetExtra(int on);
// Rounds to the nearest integer, halves to even, saturated to -32768..32767.
int RoundToSample(float value);

struct EqLive;

// The equalizer of one output stage: the coefficients and gains it filters with and the
// filter history. Used by one thread at a time.
class EqRun {
 public:
  EqRun();
  ~EqRun();
  EqRun(const EqRun&) = delete;
  EqRun& operator=(const EqRun&) = delete;

  // A song at rate begins: the next block takes the staged values afresh, its gains for
  // rate, with the history cleared. Before the first song the rate is 44100.
  void SongStart(int rate);
  // Filters bytes/4 stereo frames of block in place; a trailing partial frame is left
  // untouched. Returns bytes.
  int Process(int16_t* block, int bytes);

 private:
  std::unique_ptr<EqLive> live_;
  int rate_ = 44100;
  bool fresh_ = true;        // take the staged values and clear the history next block
  uint64_t taken_ = 0;       // the staging count of the last take
  uint64_t resetseen_ = 0;   // EqSetup's count at the last take
};

// Test view: the gain filter band gets in a song at rate from the staged values.
float EqStagedGainForTest(int band, int rate = 44100);
// Test view: staged values are waiting for the next block (no run has taken them yet).
bool EqStagedPendingForTest();
// Test hook: filter with the 128-bit kernel even where the 256-bit one could run.
void EqUsePortableKernelForTest(bool on);
