// Playback of Ogg Vorbis songs (song type 3) on the common decode loop.
#pragma once

#include <cstdint>

#include "decoders/decoder.h"

inline constexpr int kOggChunkBytes = 4096;  // bytes of 16-bit PCM per pass

// The play function: plays the session's song (see decoder.h for the steps). Log lines:
// those of OggOpenFile, then "svPlayOgg OggOpenFile failed on '%s'"; "svPlayOgg
// svOutputOpen failed". One pass fills a chunk of kOggChunkBytes and hands it to the
// output. A stream that ends inside a chunk hands that last part-chunk over and ends;
// a pass fails after "OggDecodeStream svOutputWrite failed : len=%d g_state.stop=x%x
// g_fifoready=%d", or after "OggDecodeStream vorbisfile fault (signal %d) on '%s'" when
// the library faulted on the song (the song is given up; seeks are fenced the same
// way, "OggSeek vorbisfile fault (signal %d) on '%s'", and the song then ends).
void svPlayOgg(DecodeSession& s);
// Seek request for the song session s plays (any thread): while an Ogg song is open, no
// request is pending, ms >= 0 and the session's duration > 0, stores in the session's
// slot the sample trunc(total samples * ms / duration). Returns the pending request, or
// ms.
int64_t OggSeekRequest(DecodeSession& s, int32_t ms);
// The same in the decoder table's form (the result narrowed to 32 bits).
int32_t OggSeekRequestMs(DecodeSession& s, int32_t ms);
