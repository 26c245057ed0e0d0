// Playback of MP4/M4A songs with an AAC track (song types 10, 11: .m4a .mp4) on the
// common decode loop, sample by sample; seeks pick a sample number.
#pragma once

#include "core/decode_session.h"

#include <cstdint>

// The play function: plays s.path (see decoder.h for the steps) on session s alone. Log
// lines: those of Mp4OpenFile, then "svPlayMp4 Mp4OpenFile failed on '%s'"; "svPlayMp4
// svOutputOpen failed"; "svPlayMp4 mp4ff_read_sample failed '%s'" and "svPlayMp4
// mp4ff_read_sample null buffer '%s'" (the song ends); "svPlayMp4 Warning: %s, '%s'" (a
// sample the decoder refuses is skipped); "svPlayMp4 incorrect frame duration, using
// values from AAC data, '%s'" (once a song); WriteDecodedChunk's line for the step
// "svPlayMp4".
//
// Sample 0 gives no sound. While the container's sample durations agree with the
// decoder, each sample plays for its container duration (so the last one is cut to
// what it holds); from the first disagreement in the song's first half on, and always
// when the track's time scale is not the decoder's rate, the decoder's counts are used.
// While the container's durations are used, the track's edit list is honoured: the
// sound before its first edit's media time (an encoder's priming beyond the first
// frame) and after the edit's length is not played.
void svPlayMp4(DecodeSession& s);
// Seek request from the play loop (GUI thread): stored in s.seek while the session plays
// an MP4 song (s.seekable), no request is pending and ms >= 0. The player goes to sample
// numsamples * ms / duration (sample 1 for 0); at or past the end the song ends, or with
// Repeat jumps to the start mark. Returns the pending request, or ms.
int32_t Mp4SeekRequest(DecodeSession& s, int32_t ms);
