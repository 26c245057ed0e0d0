// Shared pieces of the output and effects benchmarks: a music-like test signal, a
// preset with a varied curve, raw files and their checksums.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/player_state.h"
#include "settings/settings_record.h"

namespace bench {

inline constexpr int kRate = 44100;

// Stereo 16-bit PCM: three sines per channel and some noise, peaks near full scale.
inline std::vector<int16_t> Music(int64_t frames) {
  std::vector<int16_t> s(static_cast<size_t>(frames) * 2);
  uint32_t noise = 1;
  for (int64_t f = 0; f < frames; ++f) {
    noise = noise * 1664525u + 1013904223u;
    double t = double(f) / kRate;
    double v = 9000 * std::sin(2 * M_PI * 110 * t) + 6000 * std::sin(2 * M_PI * 1320 * t) +
               3000 * std::sin(2 * M_PI * 7040 * t) + double(int(noise >> 21) - 1024);
    s[2 * f] = static_cast<int16_t>(v);
    s[2 * f + 1] = static_cast<int16_t>(-0.8 * v + 2000 * std::sin(2 * M_PI * 55 * t));
  }
  return s;
}

// The gain of band 0..9 of the ten-band equalizers compared: alternating around 0 dB.
inline int TenBandGainDb(int band) { return (band % 2) ? -4 : 5; }

// The settings of a song with the equalizer on, preset 0 with a varied curve.
inline void EqualizerSettings(bool bands31, bool extra) {
  g_sets = Settings{};
  g_sets.volumeleft = g_sets.volumeright = 1000;
  g_sets.stereowidth = 100;
  g_sets.monomix = 50;
  g_sets.logflags = 1;  // no log file
  g_sets.eqflags = 1 | (bands31 ? 4 : 0) | (extra ? 8 : 0);
  for (int s = 0; s < kEqBandCount; ++s)
    g_sets.eqpresets[0].bands[s] = 32 + int(14 * std::sin(s * 0.4));
  // 10 bands at 44100 Hz take every third slider from the third on: the reference
  // tools' gains (slider 32 is 0 dB, 0.5 dB a step).
  if (!bands31)
    for (int b = 0; b < 10; ++b) g_sets.eqpresets[0].bands[2 + 3 * b] = 32 + 2 * TenBandGainDb(b);
  g_state.samplerate = kRate;
  g_state.channels = 2;
  g_state.stop = 0;
}

// Reads a raw 16-bit file whole; false when it cannot be read.
inline bool ReadRaw(const std::string& path, std::vector<int16_t>* pcm) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  pcm->clear();
  int16_t buf[1 << 15];
  for (std::size_t n; (n = std::fread(buf, 2, sizeof buf / 2, f)) > 0;) pcm->insert(pcm->end(), buf, buf + n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// A file's length in bytes (-1 when it cannot be read) and its FNV-1a hash.
struct FileSum {
  int64_t bytes = -1;
  uint64_t hash = 0;
};

inline FileSum SumOf(const std::string& path) {
  FileSum sum;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return sum;
  sum.bytes = 0;
  sum.hash = 1469598103934665603ull;
  unsigned char buf[1 << 16];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
    sum.bytes += static_cast<int64_t>(n);
    for (std::size_t i = 0; i < n; ++i) sum.hash = (sum.hash ^ buf[i]) * 1099511628211ull;
  }
  std::fclose(f);
  return sum;
}

// Writes PCM to a raw file for the reference tools.
inline bool WriteRaw(const std::string& path, const std::vector<int16_t>& pcm) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = pcm.empty() || std::fwrite(pcm.data(), 2, pcm.size(), f) == pcm.size();
  return std::fclose(f) == 0 && ok;
}

// The ten-band graphic equalizer of the reference tools: one peaking filter per octave
// from 31.25 Hz to 16 kHz, one octave wide, gains alternating around 0 dB.
inline std::string TenEqualizers(const char* sep, const char* form) {
  static const char* kCentres[10] = {"31.25", "62.5", "125", "250", "500",
                                     "1000", "2000", "4000", "8000", "16000"};
  std::string s;
  for (int b = 0; b < 10; ++b) {
    char one[96];
    std::snprintf(one, sizeof one, form, kCentres[b], TenBandGainDb(b));
    if (b) s += sep;
    s += one;
  }
  return s;
}

}  // namespace bench
