#include "decoders/seek_requests.h"

std::atomic<int32_t> g_aifseek{-1};
std::atomic<int32_t> g_flacseek{-1};
std::atomic<int64_t> g_oggseek{-1};
