// Pitch, tempo and speed effects: the stage between svOutputWrite and the fill buffer.
//
// For now the stage passes the sound through unchanged; the processing itself comes
// later. It is reached only when the effects are active (never by factory setting).
#pragma once

#include <cstdint>
#include <memory>

// Capacity of the effects output buffer: twice an input piece of 6912 stereo frames.
inline constexpr int kFxBufferBytes = 55296;
// The effects output buffer, allocated at first use by the output stage, freed by
// FreeEffects (play thread while playing; GUI thread at exit).
extern std::unique_ptr<uint8_t[]> g_fxbuffer;

// True when bit 0 of effectflags and at least one of bits 1 to 3 are set.
bool EffectsActive();
// Processes inbytes of stereo 16-bit PCM into out, whose capacity is *outbytes on entry;
// *outbytes returns the bytes produced. inbytes 0 drains what the stage still holds.
// 0, or 1 after "ApplyEffects bad params". Pass-through for now: the input is copied
// (up to the capacity) and a drain produces nothing.
int ApplyEffects(const uint8_t* in, int inbytes, uint8_t* out, int* outbytes);
// Frees the effects processors and their buffer (program exit, play thread ended).
void FreeEffects();
