// Seek request slots of the decoders: the GUI thread stores a request, the play thread
// carries it out at its next pass and sets the slot back to -1 (none). MP3, AAC and MP4
// keep their requests in the decode session (DecodeSession::seek).
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> g_aifseek;   // WAV/AIFF: target in ms, -1 none
extern std::atomic<int32_t> g_flacseek;  // FLAC: target in ms
extern std::atomic<int64_t> g_oggseek;   // Ogg Vorbis: target sample number
