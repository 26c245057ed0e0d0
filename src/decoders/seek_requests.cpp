/*
 * Defines the two seek slots, both starting at -1, no request.
 */
#include "decoders/seek_requests.h"

std::atomic<int32_t> g_aacseek{-1};
std::atomic<int32_t> g_mp4seek{-1};
