// Playback of WAV and AIFF songs (song types 5, 6, 7) on the common decode loop.
#pragma once

#include <cstdint>

#include "decoders/aif_reader.h"
#include "decoders/decoder.h"

// The play function: plays the session's song (see decoder.h for the steps). Log lines:
// "svPlayAif AifOpenFile failed on '%s'", "svPlayAif svOutputOpen failed".
void svPlayAif(DecodeSession& s);
// One pass of session s over its open song reader: reads a chunk of 6912 frames and
// hands it to the output. kEndOfStream at the end of the data; kFailed after
// "AifDecodeStream svOutputWrite failed : len=%d g_state.stop=x%x g_fifoready=%d".
DecodePass AifDecodeStream(DecodeSession& s, AifReader& reader);
// Seek request for the song session s plays (any thread): stored in the session's slot
// while a WAV/AIFF song is open, no request is pending and ms >= 0. Returns the pending
// request, or ms.
int32_t AifSeekRequest(DecodeSession& s, int32_t ms);
