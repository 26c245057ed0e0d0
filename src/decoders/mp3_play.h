// Playback of MPEG audio songs (song types 0, 1, 2: .mp1 .mp2 .mp3, layers I to III)
// with libmad on the common decode loop.
#pragma once

#include "core/decode_session.h"

#include <mad.h>

#include <cstdint>

// The play function: plays s.path (see decoder.h for the steps) on session s alone. Log
// lines: "svPlayMp3 error null filename", "svPlayMp3 svCreateFile failed on '%s'",
// "svPlayMp3 IDS_WARN_NOHEADER on '%s'" (the scan found no frame; the song goes on with
// an empty header), "svPlayMp3 zero bitrate on '%s'" (no length known: not played),
// "svPlayMp3 SVMALLOC g_mp3inpbuf failed" and "svPlayMp3 SVMALLOC g_mp3decbuf failed"
// (no memory for the decoder's input or PCM buffer), "svPlayMp3 svOutputOpen failed",
// "svPlayMp3 svReadFile failed on '%s'" and WriteDecodedChunk's line for the step
// "Mp3DecodeFrame". A song with a start mark (s.marks, a > 0) starts there.
//
// A song whose first frame holds the encoder's gapless data (mp3_scan.h) plays its
// original samples only: not the tag frame, nor the encoder's delay and libmad's 529
// samples after it, nor the padding at the end; its length, positions, seeks and marks
// count in those samples, and a seek to t ms goes on at original sample t * rate / 1000.
// Another tag frame further on (a song appended to it) starts a stretch of its own. A
// song without the data plays every frame's samples.
//
// What the song leaves in the session: the dither records of left and right, kept in
// s.kept[PlayKind::Mp3] from song to song; the limiter's gain as s.level (the owner's
// reset request kLimiterResetLevel brings it back to 1.0). The limiter's options are
// read from the settings when the song opens.
void svPlayMp3(DecodeSession& s);

// Seek request from the play loop (GUI thread): stored in s.seek whenever s.duration >= 0,
// replacing a pending one. Returns ms.
int32_t Mp3SeekRequest(DecodeSession& s, int32_t ms);

// The MP3 options of a song, from the settings limitermode and limiterlevel (slider
// 0..64, 32 = 0 dB, 0.5 dB a step, clamped to -16..+16 dB). Gains are fixed point with
// 28 fraction bits (0x10000000 = 1.0).
struct Mp3Options {
  int32_t mode = 6;                      // limitermode: 2 automatic limiter, 4 level as gain
  mad_fixed_t levelgain = MAD_F_ONE;     // the level's gain when mode has 4
};
Mp3Options Mp3OptionsFrom(int32_t limitermode, int32_t limiterlevel);
