// CD-Text: the titles and names a disc carries in the lead-in, as a drive answers them to
// READ TOC/PMA/ATIP with format 5. The answer is a 4-byte header and packs of 18 bytes:
//   byte 0      pack type (0x80 title, 0x81 performer, 0x82 songwriter, 0x83 composer,
//               0x84 arranger, 0x85 message, 0x87 genre, 0x8F size information ...)
//   byte 1      track number of the pack's first character (bit 7: extension pack)
//   byte 2      sequence number
//   byte 3      bit 7 double-byte characters, bits 6-4 block (language), bits 3-0 the
//               characters of that first string carried by the packs before (15: 15 or more)
//   bytes 4-15  text: the strings of tracks 0 (the album), 1, 2 ... one after the other,
//               each ending with a zero byte; a string of one tab means "as the track before"
//   bytes 16-17 CRC-16 (x^16 + x^12 + x^5 + 1) of bytes 0-15, inverted, high byte first
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

inline constexpr int kCdTextPackBytes = 18;
inline constexpr int kCdTextTracks = 100;  // 0 the album, 1..99 the tracks

// The texts of the album (tracks[0]) or of one track, in UTF-8; "" when the disc has none.
struct CdTextEntry {
  std::string title, performer, songwriter, composer, arranger, message;
  bool operator==(const CdTextEntry&) const = default;
};

struct CdText {
  std::array<CdTextEntry, kCdTextTracks> tracks;
  std::string genre;  // the album's genre: its own text, else the name of its genre code
  bool Empty() const { return *this == CdText{}; }
  bool operator==(const CdText&) const = default;
};

// The CRC a pack carries in its bytes 16-17, computed over bytes (its bytes 0-15).
uint16_t CdTextCrc(std::span<const uint8_t> bytes);

// Parses the received part of a READ TOC format 5 answer into *out (emptied first): the
// first block (language) only, single-byte text only (ISO-8859-1, made UTF-8; a block of
// double-byte text gives nothing). A pack with a wrong CRC is skipped, and with it the
// string it would have completed. True when any text was found; *badpacks (may be
// null) counts the skipped packs.
bool ParseCdText(std::span<const uint8_t> received, CdText* out, int* badpacks = nullptr);

// The name of CD-Text genre code: 2 to 27 are named, the others "" (1: not defined).
const char* CdTextGenreName(int code);
