// The checksums of a CD track's audio: its CRC32 (zlib's, of the track's bytes as read)
// and the two AccurateRip checksums. For those the track is a row of 32-bit words, one
// per stereo sample (the four bytes little-endian), numbered from 1: v1 is the sum of
// word * number, v2 the sum of the low and the high 32 bits of each 64-bit product, both
// modulo 2^32. On the disc's first track the first 5 sectors but one sample are left
// out (numbers below 5 * 588), on its last track the last 5 sectors.
#pragma once

#include <cstdint>
#include <span>

inline constexpr int64_t kCdSamplesPerSector = 588;

class TrackChecksums {
 public:
  // Starts a track of samples stereo samples; first and last: the disc's first and last
  // audio track.
  void Begin(int64_t samples, bool first, bool last);
  // The next bytes of the track, whole samples.
  void Add(std::span<const uint8_t> bytes);
  uint32_t Crc32() const { return crc_; }
  uint32_t AccurateRipV1() const { return v1_; }
  uint32_t AccurateRipV2() const { return v2_; }

 private:
  uint32_t crc_ = 0, v1_ = 0, v2_ = 0;
  int64_t number_ = 1;  // the next sample's number
  int64_t from_ = 1, to_ = 0;  // the numbers counted
};
