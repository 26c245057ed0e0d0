// libmad's samples on their way to 16-bit PCM: the level and limiter gains on the
// subband samples of a frame, and the noise-shaped dither of the synthesized samples.
// Vector code where the processor has it; every result equals the plain arithmetic.
#pragma once

#include <mad.h>

#include <cstdint>
#include <span>

// Noise-shaped dither of one channel, kept from song to song.
struct DitherState {
  int32_t e0 = 0, e1 = 0, e2 = 0;  // error terms, 28 fraction bits
  uint32_t r = 0;                  // the last random value
};

// One sample of 28 fraction bits to 16 bits with noise-shaped dither; anything beyond
// full scale is clipped, never wrapped. When clipped and *peak is given, *peak becomes
// the largest amount beyond full scale seen so far.
int16_t Mp3DitherSample(mad_fixed_t s, DitherState& d, int64_t* peak);

// Every sample times gain (28 fraction bits), rounded down and saturated to 32 bits:
// clamp((int64_t{a} * gain) >> 28, INT32_MIN, INT32_MAX), in vector code.
void Mp3ScaleSamples(std::span<mad_fixed_t> samples, mad_fixed_t gain);

// The decoded frame of synth as 16-bit little-endian PCM into out: mono 2 bytes a sample,
// stereo 4 bytes a frame, left first, dithered with left and right. The bytes written
// (0 when out is too small).
uint32_t Mp3ConvertFrame(const struct mad_pcm& pcm, std::span<uint8_t> out, DitherState& left,
                         DitherState& right, int64_t* peak);
