// Pitch, tempo and speed effects: the stage between svOutputWrite and the fill buffer.
//
// Each output stage has its own EffectsStage: it runs the stereo 16-bit PCM of the
// stage's song through its own instance of the SoundTouch library (its float build:
// samples are converted to float on the way in and rounded and saturated back to 16 bits
// on the way out). It works on its output stage's thread only. The settings are shared:
// the GUI thread changes them and raises the stage's change word (the player's
// g_fxchanged), and the stage applies them to its library at its next chunk.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// The bits of effectflags.
inline constexpr int32_t kFxOn = 1;             // "Effects": the stage is on
inline constexpr int32_t kFxPitch = 2;          // "Pitch" selected
inline constexpr int32_t kFxTempo = 4;          // "Tempo" selected
inline constexpr int32_t kFxSpeed = 8;          // "Speed" selected
inline constexpr int32_t kFxNoAaFilter = 16;    // "No AA Filter": speed change unfiltered
inline constexpr int32_t kFxLowQualTempo = 32;  // "Low Qual Tempo": quick tempo search
inline constexpr int32_t kFxEffectBits = kFxPitch | kFxTempo | kFxSpeed;

// The kinds EffectValue takes (the effect's bit of effectflags).
inline constexpr int kEffectPitch = 2;
inline constexpr int kEffectTempo = 4;
inline constexpr int kEffectSpeed = 8;

// The stage takes and hands on pieces of at most this many stereo frames.
inline constexpr int kFxPieceFrames = 6912;
inline constexpr int kFxPieceBytes = kFxPieceFrames * 4;  // 27648
// Capacity of the effects output buffer: twice an input piece.
inline constexpr int kFxBufferBytes = 2 * kFxPieceBytes;  // 55296

// The parameters as last applied to the library.
struct RunParameters {
  float tempochange;   // tempo change in percent, 0 when tempo is not selected
  float pitchshift;    // pitch shift in semitones, 0 when pitch is not selected
  float ratechange;    // speed change in percent, 0 when speed is not selected
  int32_t quickseek;   // 1: quick tempo search ("Low Qual Tempo")
  int32_t noaafilter;  // 1: no anti-alias filter in the speed change ("No AA Filter")
};

// True when bit 0 of effectflags and at least one of bits 1 to 3 are set.
bool EffectsActive();

// The value of one effect from the settings, in single precision: kind 2 the pitch in
// semitones, (pitchsemitones - 24) + (pitchfine - 50) x 0.02; kind 4 the tempo change
// in percent, tempo x 0.01 x 200 - 52; kind 8 the speed change in percent, the same
// of speed; any other kind 0.
float EffectValue(int kind);

struct EffectsLibrary;

// The effects of one output stage. Every call but Changed() comes from the stage's
// thread (or, after that thread has ended, its owner's).
class EffectsStage {
 public:
  // changed: the owner's change word, which the stage takes (clears) when it applies a
  // change; nullptr: a word of the stage's own (Changed()).
  explicit EffectsStage(std::atomic<int32_t>* changed = nullptr);
  ~EffectsStage();
  EffectsStage(const EffectsStage&) = delete;
  EffectsStage& operator=(const EffectsStage&) = delete;

  // 1 when a setting of the stage has changed since the parameters were last applied:
  // raised by the owner (the GUI thread's effect commands) and at each song start while
  // the stage is active; taken (cleared) by the stage at its next chunk. Any thread.
  std::atomic<int32_t>& Changed() { return *changed_; }

  // Makes the library instance and the parameter record when the stage is active and
  // they do not exist yet, then applies the parameters of the settings: limited to
  // -95 .. 5000 % (tempo, speed) and -60 .. 60 semitones (pitch), given to the library in
  // the order sample rate (the song's, SongStart), channels, tempo, pitch, rate, quick
  // seek, anti-alias filter. channels is always 2. 0, or 1 when a setup is under way.
  // Logs "SetupEffects new SoundTouch failed" / "SetupEffects new RunParameters failed"
  // when one cannot be made (the sound then passes unchanged).
  int Setup(int channels);

  // The test for each chunk: true when the stage is active. A chunk that passes with the
  // stage inactive makes the next active one start with the library's buffers cleared,
  // so sound of an earlier setting or song never comes out again.
  bool Engage();

  // The output of a song at rate begins: the first chunk through the stage starts with
  // the library's buffers cleared (the last song may have been stopped mid-way, with
  // sound still inside the library), and the parameters are applied afresh while the
  // stage is active (the change word is raised, or cleared when inactive).
  void SongStart(int rate);

  // inbytes > 0: feeds the stereo 16-bit PCM at in (whole frames, pieces of at most 6912
  // frames) to the library and fetches what it gives back into out, whose capacity in
  // bytes is *outbytes on entry; *outbytes returns the bytes produced. Sound that does
  // not fit stays in the stage for Receive: nothing is ever dropped.
  // inbytes 0: drains the song's last sound out of the library (the natural end of a
  // song), fetched in the same way. 0, or 1 after "ApplyEffects bad params" or when the
  // setup refused.
  int Apply(const uint8_t* in, int inbytes, uint8_t* out, int* outbytes);

  // Fetches sound the stage still holds after Apply filled its capacity: *outbytes is the
  // capacity on entry and the bytes produced on return, 0 when nothing is left. 0, or 1
  // after "ReceiveEffects bad params".
  int Receive(uint8_t* out, int* outbytes);

  // The stage's output buffer of kFxBufferBytes, made at its first use; nullptr when it
  // could not be made.
  uint8_t* Buffer();
  // True once the output buffer exists.
  bool HasBuffer() const { return buffer_ != nullptr; }

  // The parameters as last applied, null before the first setup (tests).
  const RunParameters* Parameters() const { return params_.get(); }

  // Deletes the library instance, the parameter record and the output buffer.
  void Free();

 private:
  void Fetch(uint8_t* out, int capacity, int* produced);
  void Drain();
  void WarmUp(int rate);

  std::atomic<int32_t> ownchanged_{0};
  std::atomic<int32_t>* changed_;
  std::unique_ptr<EffectsLibrary> lib_;  // the library instance and its float pieces
  std::unique_ptr<RunParameters> params_;
  std::unique_ptr<uint8_t[]> buffer_;
  std::atomic<int32_t> settingup_{0};
  int rate_ = 0;  // the song's rate (SongStart); 0: 44100
  // The library holds the current song's sound (cleared before the first chunk of a song
  // and after a chunk that passed the inactive stage).
  bool primed_ = false;
  // Output frames per input frame of the parameters in force: 1 / (tempo x speed factor).
  double outperin_ = 1.0;
  // Frames the library still owes for the sound fed since it was cleared.
  double owed_ = 0.0;
  // The sample rate the library's buffers were last grown for (0: not yet).
  int warmrate_ = 0;
};
