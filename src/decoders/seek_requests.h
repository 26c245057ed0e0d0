// Seek request slots of the decoders: the GUI thread stores a request, the play thread
// carries it out at its next pass and sets the slot back to -1 (none). The MP3 slot is
// g_state.mp3seek.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> g_aifseek;   // WAV/AIFF: target in ms, -1 none
extern std::atomic<int32_t> g_aacseek;   // AAC: target in ms (accepted and discarded)
extern std::atomic<int32_t> g_mp4seek;   // MP4: target in ms
extern std::atomic<int32_t> g_flacseek;  // FLAC: target in ms
extern std::atomic<int64_t> g_oggseek;   // Ogg Vorbis: target sample number
