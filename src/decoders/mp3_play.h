// Playback of MPEG audio songs (song types 0, 1, 2: .mp1 .mp2 .mp3, layers I to III)
// with libmad on the common decode loop.
#pragma once

#include "core/decode_session.h"

#include <mad.h>

#include <cstdint>

// The play function: plays g_state.path (see decoder.h for the steps). Log lines:
// "svPlayMp3 error null filename", "svPlayMp3 svCreateFile failed on '%s'",
// "svPlayMp3 IDS_WARN_NOHEADER on '%s'" (the scan found no frame; the song goes on with
// an empty header), "svPlayMp3 zero bitrate on '%s'" (no length known: not played),
// "svPlayMp3 SVMALLOC g_mp3inpbuf failed", "svPlayMp3 SVMALLOC g_mp3decbuf failed",
// "svPlayMp3 svOutputOpen failed", "svPlayMp3 svReadFile failed on '%s'" and
// "Mp3DecodeFrame svOutputWrite failed : len=%d g_state.stop=x%x g_fifoready=%d".
// A song with a start mark (g_marka > 0) starts there.
void svPlayMp3(DecodeSession& s);

// Seek request from the play loop (GUI thread): stored in g_state.mp3seek whenever
// g_state.duration >= 0, replacing a pending one. Returns ms.
int32_t Mp3SeekRequest(DecodeSession& s, int32_t ms);

// The MP3 options of a song, from the settings limitermode and limiterlevel (slider
// 0..64, 32 = 0 dB, 0.5 dB a step, clamped to -16..+16 dB). Gains are fixed point with
// 28 fraction bits (0x10000000 = 1.0).
struct Mp3Options {
  int32_t mode = 6;                      // limitermode: 2 automatic limiter, 4 level as gain
  mad_fixed_t levelgain = MAD_F_ONE;     // the level's gain when mode has 4
};
Mp3Options Mp3OptionsFrom(int32_t limitermode, int32_t limiterlevel);
