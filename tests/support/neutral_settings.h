// Settings at neutral values: a fresh record with both volumes at their maximum, full
// stereo width, an even mono mix, every equalizer band flat, logging on without limits,
// the mix weights computed from them and the output mode stereo.
#pragma once

#include <cstdint>

#include "dsp/channel_mode.h"
#include "settings/settings_record.h"

inline void NeutralSettings() {
  g_sets = Settings{};
  g_sets.volumeleft = g_sets.volumeright = 1000;
  g_sets.stereowidth = 100;
  g_sets.monomix = 50;
  g_sets.logflags = 0;
  for (auto& p : g_sets.eqpresets) {
    for (int32_t& b : p.bands) b = 32;
  }
  ComputeMixWeights();
  g_outmode = kModeStereo;
}
