// Playback of WAV and AIFF songs (song types 5, 6, 7) on the common decode loop.
#pragma once

#include <cstdint>

#include "decoders/decoder.h"

// The play function: plays g_state.path (see decoder.h for the steps). Log lines:
// "svPlayAif AifOpenFile failed on '%s'", "svPlayAif svOutputOpen failed".
void svPlayAif(DecodeSession& s);
// One pass: reads a chunk of 6912 frames and hands it to the output. kEndOfStream at
// the end of the data; kFailed after "AifDecodeStream svOutputWrite failed : len=%d
// g_state.stop=x%x g_fifoready=%d".
DecodePass AifDecodeStream();
// Seek request from the play loop (GUI thread): stored in g_aifseek while a WAV/AIFF
// song is playing, no request is pending and ms >= 0. Returns the pending request, or ms.
int32_t AifSeekRequest(DecodeSession& s, int32_t ms);
