// Pitch, tempo and speed effects: the stage between svOutputWrite and the fill buffer.
//
// The stage runs the stereo 16-bit PCM of the song through the SoundTouch library (its
// float build: samples are converted to float on the way in and rounded and saturated
// back to 16 bits on the way out). It works on the play thread only; the GUI thread
// changes the settings and raises g_fxchanged, and the play thread applies them to the
// library at its next chunk.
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
// The effects output buffer, allocated at first use by the output stage, freed by
// FreeEffects (program exit).
extern std::unique_ptr<uint8_t[]> g_fxbuffer;

// 1 when a setting of the stage has changed since the parameters were last applied:
// raised by the GUI thread's effect commands and by the play loop at each song start
// while the stage is active; taken (cleared) by the play thread at its next chunk.
extern std::atomic<int32_t> g_fxchanged;

// The parameters as last applied to the library (play thread).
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

// Makes the library instance and the parameter record when the stage is active and
// they do not exist yet, then applies the parameters of the settings: limited to
// -95 .. 5000 % (tempo, speed) and -60 .. 60 semitones (pitch), given to the library in
// the order sample rate (the player state's), channels, tempo, pitch, rate, quick
// seek, anti-alias filter. channels is always 2. 0, or 1 when a setup is under way.
int SetupEffects(int channels);

// The play thread's test for each chunk: true when the stage is active. A chunk that
// passes with the stage inactive makes the next active one start with the library's
// buffers cleared, so sound of an earlier setting or song never comes out again.
bool EffectsEngage();

// The output of the current song begins: the first chunk through the stage starts with
// the library's buffers cleared (the last song may have been stopped mid-way, with
// sound still inside the library). Play thread.
void EffectsSongStart();

// inbytes > 0: feeds the stereo 16-bit PCM at in (whole frames, pieces of at most 6912
// frames) to the library and fetches what it gives back into out, whose capacity in
// bytes is *outbytes on entry; *outbytes returns the bytes produced. Sound that does not
// fit stays in the stage for ReceiveEffects: nothing is ever dropped.
// inbytes 0: drains the song's last sound out of the library (the natural end of a
// song), fetched in the same way. 0, or 1 after "ApplyEffects bad params" or when the
// setup refused.
int ApplyEffects(const uint8_t* in, int inbytes, uint8_t* out, int* outbytes);

// Fetches sound the stage still holds after ApplyEffects filled its capacity: *outbytes
// is the capacity on entry and the bytes produced on return, 0 when nothing is left.
// 0, or 1 after "ReceiveEffects bad params".
int ReceiveEffects(uint8_t* out, int* outbytes);

// The parameters as last applied, null before the first setup (tests).
const RunParameters* EffectsRunParameters();

// Deletes the library instance and the parameter record and frees g_fxbuffer (program
// exit, after the play thread has ended).
void FreeEffects();
