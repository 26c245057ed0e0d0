/*
 * Computes three running checksums over a track's bytes in one pass. Begin resets the sums and
 * sets the window of sample numbers that count; each Add continues from the state the last one
 * left, so spans must arrive in track order.
 */
#include "cd/cd_checksums.h"

#include <zlib.h>

#include <algorithm>

void TrackChecksums::Begin(int64_t samples, bool first, bool last) {
  crc_ = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
  v1_ = v2_ = 0;
  number_ = 1;
  from_ = first ? 5 * kCdSamplesPerSector : 1;
  to_ = last ? samples - 5 * kCdSamplesPerSector : samples;
}

void TrackChecksums::Add(std::span<const uint8_t> bytes) {
  // zlib counts in uInt: long spans go in pieces.
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = std::min<size_t>(bytes.size() - at, 1u << 30);
    crc_ = static_cast<uint32_t>(crc32(crc_, bytes.data() + at, static_cast<uInt>(n)));
    at += n;
  }
  for (size_t k = 0; k + 3 < bytes.size(); k += 4, ++number_) {
    if (number_ < from_ || number_ > to_) continue;
    const uint32_t word = static_cast<uint32_t>(bytes[k]) | static_cast<uint32_t>(bytes[k + 1]) << 8 |
                          static_cast<uint32_t>(bytes[k + 2]) << 16 | static_cast<uint32_t>(bytes[k + 3]) << 24;
    // The 64-bit product keeps the carry: word 0x80000001 with number 2 gives 0x100000002, adding
    // 2 to v1 but 2 + 1 to v2.
    const uint64_t product = static_cast<uint64_t>(word) * static_cast<uint64_t>(number_);
    v1_ += static_cast<uint32_t>(product);
    v2_ += static_cast<uint32_t>(product) + static_cast<uint32_t>(product >> 32);
  }
}
