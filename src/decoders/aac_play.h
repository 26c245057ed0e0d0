// Playback of raw AAC songs (song types 8, 9: .aac .m2a) with libfaad2 on the common
// decode loop. AAC songs do not seek and do not repeat.
#pragma once

#include "core/decode_session.h"

#include <cstdint>

// The play function: plays s.path (see decoder.h for the steps) on session s alone. Log
// lines: "svPlayAac unclosed context" (the session still served an open song; playing
// goes on with a fresh stream), those of AacOpenFile, then "svPlayAac AacOpenFile failed
// on '%s'"; "svPlayAac svOutputOpen failed"; "faacDecDecode failed : %s '%s'" (the song
// ends); WriteDecodedChunk's line for the step "svPlayAac".
void svPlayAac(DecodeSession& s);
// Seek request from the play loop (GUI thread): stored in s.seek while the session plays
// an AAC song (s.seekable), no request is pending and ms >= 0; the player sets the slot
// back to none on its next pass without seeking. Returns the pending request, or ms.
int32_t AacSeekRequest(DecodeSession& s, int32_t ms);
