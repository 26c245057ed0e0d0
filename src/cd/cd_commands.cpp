/*
 * Packs drive commands into zero-filled byte arrays and decodes the drive's big-endian answers,
 * without sending anything itself. The builders start from Make, which sets the length and the
 * leading bytes, and some then patch in values such as addresses and counts. On the answer side,
 * the parsed TOC entries and the last session's first track together feed the calculation of a
 * track's sector range.
 */
#include "cd/cd_commands.h"

#include <algorithm>

namespace {

uint8_t Lun(int lun) { return static_cast<uint8_t>((lun & 7) << 5); }

// Bytes beyond head stay zero from Cdb's initialiser, so callers list only the leading ones; head
// must not exceed the 12 bytes of b.
Cdb Make(int len, std::initializer_list<uint8_t> head) {
  Cdb c;
  c.len = len;
  std::copy(head.begin(), head.end(), c.b);
  return c;
}

void PutBe32(uint8_t* p, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u >> 24);
  p[1] = static_cast<uint8_t>(u >> 16);
  p[2] = static_cast<uint8_t>(u >> 8);
  p[3] = static_cast<uint8_t>(u);
}

// Keeps only the low 16 bits, so a sector count must stay at or below 65535 to arrive unchanged.
void PutBe16(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>((v >> 8) & 0xFF);
  p[1] = static_cast<uint8_t>(v & 0xFF);
}

}  // namespace

Cdb CdbTestUnitReady() { return Make(6, {}); }

Cdb CdbInquiry(int lun) { return Make(6, {0x12, Lun(lun), 0, 0, 36, 0}); }

Cdb CdbReadToc(int lun) { return Make(10, {0x43, Lun(lun), 0, 0, 0, 0, 1, 0x08, 0x00, 0}); }

Cdb CdbReadCdText(int lun, uint16_t length) {
  Cdb c = Make(10, {0x43, Lun(lun), 5});
  PutBe16(c.b + 7, length);
  return c;
}

Cdb CdbReadSessionInfo(int lun) { return Make(10, {0x43, Lun(lun), 1, 0, 0, 0, 0, 0, 12, 0}); }

Cdb CdbStartStop(int lun, bool eject) { return Make(6, {0x1B, Lun(lun), 0, 0, static_cast<uint8_t>(eject ? 2 : 3), 0}); }

Cdb CdbPreventAllow(int lun, bool lock) { return Make(6, {0x1E, Lun(lun), 0, 0, static_cast<uint8_t>(lock ? 1 : 0), 0}); }

Cdb CdbSetCdSpeed(int lun, int speed) {
  // Speed 4 gives 704, stored as 02 C0; the largest product, 47 * 176 = 8272, still fits the two
  // bytes.
  int rate = speed >= 48 ? 0xFFFF : speed * 176;
  Cdb c = Make(12, {0xBB, Lun(lun)});
  PutBe16(c.b + 2, rate);
  c.b[4] = 0xFF;
  c.b[5] = 0xFF;
  return c;
}

Cdb CdbModeSelectSpeedPage(int speed, uint8_t data[8]) {
  // Integer division maps 1 to 0, 2 and 3 to 1, and 4 to 2; from 5 on the code is 4, so 3 is never
  // sent.
  const uint8_t code = static_cast<uint8_t>(speed >= 5 ? 4 : speed / 2);
  const uint8_t page[8] = {0, 0, 0, 0, 0x31, 2, code, 0};
  std::copy(page, page + 8, data);
  return Make(6, {0x15, 0x10, 0, 0, 8, 0});
}

bool CdbRead(int method, int lun, int32_t lba, int32_t count, Cdb* cdb) {
  struct Form {
    uint8_t opcode;
    uint8_t len;
    uint8_t byte1add;  // added to the LUN bits
    uint8_t countat;   // first (most significant) byte of the count
    uint8_t byte9;     // for READ CD: 0xF8 whole sector, 0x10 user data
  };
  static constexpr Form kForms[10] = {
      {0xBE, 12, 0, 7, 0xF8}, {0x28, 10, 0, 7, 0}, {0xD4, 10, 0, 7, 0}, {0xD8, 12, 0, 8, 0},
      {0xBE, 12, 4, 7, 0xF8}, {0xBE, 12, 0, 7, 0x10}, {0xD4, 12, 0, 8, 0}, {0xD5, 10, 0, 7, 0},
      {0xA8, 12, 0, 8, 0}, {0xBE, 12, 4, 7, 0x10},
  };
  if (method < 0 || method > 9 || cdb == nullptr) return false;
  const Form& f = kForms[method];
  *cdb = Make(f.len, {f.opcode, static_cast<uint8_t>(Lun(lun) + f.byte1add)});
  PutBe32(cdb->b + 2, lba);
  // Forms with a byte 9 value keep their count in bytes 7 and 8, so the count written next does
  // not overwrite it.
  if (f.byte9 != 0) cdb->b[9] = f.byte9;
  PutBe16(cdb->b + f.countat, count);
  return true;
}

// Lays out the data as mode header, 8-byte block descriptor and optional speed page. The longest
// case, 8 + 16 bytes, fills data exactly.
ModeSelectBlock BuildBlockLengthSwitch(bool atapi, int lun, int density, int blocklen,
                                       int setspeed, int speed) {
  uint8_t body[16]{};
  int bodylen = 8;
  body[0] = static_cast<uint8_t>(density);
  body[5] = static_cast<uint8_t>(blocklen >> 16);
  body[6] = static_cast<uint8_t>(blocklen >> 8);
  body[7] = static_cast<uint8_t>(blocklen);
  if (blocklen != 2048 && speed > 0) {
    if (setspeed == 4) {
      body[8] = 0x20;
      body[9] = 1;
      body[10] = static_cast<uint8_t>(speed == 1 ? 0x10 : 0x11);
      bodylen = 11;
    } else if (setspeed == 5) {
      const uint8_t s = static_cast<uint8_t>(speed == 1 ? 1 : (speed <= 3 ? speed : 4));
      const uint8_t page[8] = {0x23, 6, s, 1, s, 0, 0, 0};
      std::copy(page, page + 8, body + 8);
      bodylen = 16;
    }
  }
  const uint8_t pf = bodylen > 8 ? 0x10 : 0;
  ModeSelectBlock m;
  const int header = atapi ? 8 : 4;
  if (atapi) {
    m.cdb = Make(10, {0x55, static_cast<uint8_t>(Lun(lun) + pf)});
    // The length sent covers header and body, so it must stay equal to datalen.
    m.cdb.b[8] = static_cast<uint8_t>(bodylen + 8);
    m.data[7] = 8;
  } else {
    m.cdb = Make(6, {0x15, static_cast<uint8_t>(Lun(lun) + pf), 0, 0, static_cast<uint8_t>(bodylen + 4), 0});
    m.data[3] = 8;
  }
  std::copy(body, body + bodylen, m.data + header);
  m.datalen = header + bodylen;
  return m;
}

int ParseTocAnswer(std::span<const uint8_t> received, TocEntry* entries) {
  if (received.size() < 4) return 0;
  const int32_t length = (received[0] << 8) | received[1];
  // The length leaves out its own two bytes but includes the two after it, hence the - 2: 13
  // entries give a length of 106, and (106 - 2) / 8 = 13.
  int32_t count = (length - 2) / 8;  // signed: a length below 2 gives 0 or less
  const auto fits = static_cast<int32_t>((received.size() - 4) / 8);
  count = std::clamp(count, 0, std::min(fits, kCdMaxTocEntries));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* d = received.data() + 4 + 8 * i;
    entries[i].adrcontrol = d[1];
    entries[i].track = d[2];
    entries[i].lba = static_cast<int32_t>((static_cast<uint32_t>(d[4]) << 24) | (d[5] << 16) | (d[6] << 8) | d[7]);
  }
  return count;
}

int ParseLastSessionTrack(std::span<const uint8_t> received) {
  // The header's first and last session, then one descriptor: the last session's first
  // track (byte 2) and its start.
  if (received.size() < 8) return 0;
  const int first = received[2], last = received[3];
  return last > first && last > 1 ? received[6] : 0;
}

bool TocTrackSpan(std::span<const TocEntry> toc, int track, int lastsessiontrack, int32_t* start, int32_t* end) {
  if (track < 1 || static_cast<size_t>(track) >= toc.size()) return false;
  const TocEntry& own = toc[static_cast<size_t>(track) - 1];
  const TocEntry& next = toc[static_cast<size_t>(track)];
  *start = own.lba;
  *end = next.lba;
  // The lead-out is the last entry: a data entry before it is a data track.
  const bool datanext = static_cast<size_t>(track) + 1 < toc.size() && TocIsData(next);
  // With audio starting at 200000 and the last session's data track at 250000, the audio ends at
  // 238600.
  if (!TocIsData(own) && datanext && lastsessiontrack == next.track) {
    const int64_t sessionend = static_cast<int64_t>(next.lba) - kCdSessionGapSectors;
    // When subtracting the gap would land on or before the track's own start, the end stays at the
    // next entry's start, so the span is not emptied or reversed.
    if (sessionend > own.lba) *end = static_cast<int32_t>(sessionend);
  }
  return true;
}
