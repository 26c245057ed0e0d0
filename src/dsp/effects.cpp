#include "dsp/effects.h"

#include <algorithm>
#include <cstring>

#include "platform/log.h"
#include "settings/settings_record.h"

std::unique_ptr<uint8_t[]> g_fxbuffer;

bool EffectsActive() {
  int32_t flags = svSetLoad(g_sets.effectflags);
  return (flags & 1) != 0 && (flags & 0xE) != 0;
}

int ApplyEffects(const uint8_t* in, int inbytes, uint8_t* out, int* outbytes) {
  if (outbytes == nullptr) {
    svLog("ApplyEffects bad params");
    return 1;
  }
  int capacity = *outbytes;
  *outbytes = 0;
  if (out == nullptr || (inbytes != 0 && in == nullptr) || inbytes < 0 || capacity < 0) {
    svLog("ApplyEffects bad params");
    return 1;
  }
  if (inbytes == 0) return 0;  // nothing is held back by the pass-through
  int n = std::min(inbytes, capacity);
  std::memcpy(out, in, static_cast<size_t>(n));
  *outbytes = n;
  return 0;
}

void FreeEffects() { g_fxbuffer.reset(); }
