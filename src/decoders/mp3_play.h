// Playback of MPEG audio songs (song types 0, 1, 2: .mp1 .mp2 .mp3, layers I to III)
// with libmad on the common decode loop.
#pragma once

#include <mad.h>

#include <cstdint>
#include <span>

// The play function: plays g_state.path (see decoder.h for the steps). Log lines:
// "svPlayMp3 error null filename", "svPlayMp3 svCreateFile failed on '%s'",
// "svPlayMp3 IDS_WARN_NOHEADER on '%s'" (the scan found no frame; the song goes on with
// an empty header), "svPlayMp3 zero bitrate on '%s'" (no length known: not played),
// "svPlayMp3 SVMALLOC g_mp3inpbuf failed", "svPlayMp3 SVMALLOC g_mp3decbuf failed",
// "svPlayMp3 svOutputOpen failed", "svPlayMp3 svReadFile failed on '%s'" and
// "Mp3DecodeFrame svOutputWrite failed : len=%d g_state.stop=x%x g_fifoready=%d".
// A song with a start mark (g_marka > 0) starts there.
void svPlayMp3();

// Seek request from the play loop (GUI thread): stored in g_state.mp3seek whenever
// g_state.duration >= 0, replacing a pending one. Returns ms.
int32_t Mp3SeekRequest(int32_t ms);

// The MP3 options of a song, from the settings limitermode and limiterlevel (slider
// 0..64, 32 = 0 dB, 0.5 dB a step, clamped to -16..+16 dB). Gains are fixed point with
// 28 fraction bits (0x10000000 = 1.0).
struct Mp3Options {
  int32_t mode = 6;                      // limitermode: 2 automatic limiter, 4 level as gain
  mad_fixed_t levelgain = MAD_F_ONE;     // the level's gain when mode has 4
};
Mp3Options Mp3OptionsFrom(int32_t limitermode, int32_t limiterlevel);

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
