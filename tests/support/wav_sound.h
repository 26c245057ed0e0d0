// The sound data of a WAV file as the program writes it (a 44-byte header: 16-bit stereo
// PCM), after checking that the header gives the rate and the file's sizes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> WavSound(const std::vector<uint8_t>& f, int rate) {
  EXPECT_GE(f.size(), 44u);
  if (f.size() < 44) return {};
  auto le32 = [&](std::size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 |
           uint32_t(f[at + 3]) << 24;
  };
  EXPECT_EQ(le32(24), uint32_t(rate));
  EXPECT_EQ(le32(40), f.size() - 44);
  EXPECT_EQ(le32(4), f.size() - 8);
  return {f.begin() + 44, f.end()};
}
