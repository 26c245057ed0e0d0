// Playback of FLAC songs (song types 12, 13) on the common decode loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decoders/decoder.h"

inline constexpr size_t kFlacChunkFrames = 512;  // frames handed over per pass

// The play function: plays the session's song (see decoder.h for the steps). Log lines:
// "svPlayFlac unclosed context" (the session still has a song open: nothing is played),
// those of FlacOpenFile, then "svPlayFlac FlacOpenFile failed on '%s'"; "svPlayFlac
// svOutputOpen failed"; "FlacDecodeStream svOutputWrite failed : len=%d
// g_state.stop=x%x g_fifoready=%d". A frame that fails to decode ends the song after
// the frames before it (or jumps back with Repeat). The dither records are the
// session's, kept from song to song.
void svPlayFlac(DecodeSession& s);
// Seek request for the song session s plays (any thread): stored in the session's slot
// while a FLAC song is open, no request is pending and ms >= 0. Returns the pending
// request, or ms.
int32_t FlacSeekRequest(DecodeSession& s, int32_t ms);

// Noise-shaped dither state of one channel, kept from song to song in the session.
struct FlacDither {
  int64_t e0 = 0, e1 = 0, e2 = 0;  // error terms, in the input's units
  uint32_t r = 0;                  // the last random value
};

// Packs frames of channels interleaved samples of width bits into 16-bit samples at
// out: mono stays mono, of two or more channels the first two are kept. Wider samples
// are dithered down (the two records of dither alternate from sample to sample for two
// channels, the first serves mono); narrower ones are shifted up to 16 bits. Returns
// the samples written (out must hold frames * min(channels, 2)).
size_t FlacPack16(std::span<const int32_t> in, size_t frames, int channels, int bits,
                  FlacDither (&dither)[2], int16_t* out);
