// Seek request slots of the decoders that do not yet keep their requests in the decode
// session's slot (DecodeSession::seek): the GUI thread stores a request, the play thread
// carries it out at its next pass and sets the slot back to -1 (none). The MP3 slot is
// the player record's mp3seek.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> g_aacseek;   // AAC: target in ms (accepted and discarded)
extern std::atomic<int32_t> g_mp4seek;   // MP4: target in ms
