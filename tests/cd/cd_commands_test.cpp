// The command blocks byte for byte, and the READ TOC answer under short and hostile lengths.
#include <gtest/gtest.h>

#include <vector>

#include "cd/cd_commands.h"

namespace {

// Copies just the len bytes in use, so a comparison with an expected vector checks the length of
// the block (6, 10 or 12 bytes) along with its content.
std::vector<uint8_t> Bytes(const Cdb& c) { return {c.b, c.b + c.len}; }

// The unit number sits in the top three bits of byte 1, so lun 1 gives 0x20 and lun 2 gives 0x40.
// The speed field counts 176 per speed step, high byte first: 4 * 176 = 704 = 0x02C0 and 47 * 176
// = 8272 = 0x2050, while 48 gives 0xFFFF instead of a product.
TEST(CdCommands, BlocksByteForByte) {
  struct Case {
    const char* what;
    Cdb cdb;
    std::vector<uint8_t> want;
  };
  // Filled by CdbModeSelectSpeedPage while the table below is built, so it is declared ahead of
  // the table and must be checked before the speed loop writes it again.
  uint8_t page[8];
  const Case cases[] = {
      {"test unit ready", CdbTestUnitReady(), {0, 0, 0, 0, 0, 0}},
      {"inquiry lun 1", CdbInquiry(1), {0x12, 0x20, 0, 0, 36, 0}},
      {"read toc", CdbReadToc(0), {0x43, 0, 0, 0, 0, 0, 1, 0x08, 0x00, 0}},
      {"eject", CdbStartStop(0, true), {0x1B, 0, 0, 0, 2, 0}},
      {"load", CdbStartStop(2, false), {0x1B, 0x40, 0, 0, 3, 0}},
      {"lock", CdbPreventAllow(0, true), {0x1E, 0, 0, 0, 1, 0}},
      {"unlock", CdbPreventAllow(0, false), {0x1E, 0, 0, 0, 0, 0}},
      {"speed 4", CdbSetCdSpeed(0, 4), {0xBB, 0, 0x02, 0xC0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
      {"speed 47", CdbSetCdSpeed(0, 47), {0xBB, 0, 0x20, 0x50, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
      {"speed 48", CdbSetCdSpeed(0, 48), {0xBB, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
      {"speed page", CdbModeSelectSpeedPage(3, page), {0x15, 0x10, 0, 0, 8, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Bytes(c.cdb), c.want) << c.what;
  EXPECT_EQ(std::vector<uint8_t>(page, page + 8), (std::vector<uint8_t>{0, 0, 0, 0, 0x31, 2, 1, 0}));
  struct Code {
    int speed;
    uint8_t code;
  };
  // Byte 6 holds a code, not the speed: 3 takes the code of 2, and both 5 and 40 take code 4.
  for (Code c : {Code{1, 0}, Code{2, 1}, Code{3, 1}, Code{4, 2}, Code{5, 4}, Code{40, 4}}) {
    CdbModeSelectSpeedPage(c.speed, page);
    EXPECT_EQ(page[6], c.code) << c.speed;
  }
}

// The index in want is the read method. The address goes high byte first into bytes 2 to 5; the
// count is in byte 8 for most forms, but in byte 9 for methods 3, 6 and 8, so 0xD4 has two layouts
// (methods 2 and 6).
TEST(CdCommands, ReadFormsByMethod) {
  // lba 0x00012345, count 0x0A, lun 1.
  const std::vector<uint8_t> want[10] = {
      {0xBE, 0x20, 0, 1, 0x23, 0x45, 0, 0, 10, 0xF8, 0, 0},
      {0x28, 0x20, 0, 1, 0x23, 0x45, 0, 0, 10, 0},
      {0xD4, 0x20, 0, 1, 0x23, 0x45, 0, 0, 10, 0},
      {0xD8, 0x20, 0, 1, 0x23, 0x45, 0, 0, 0, 10, 0, 0},
      {0xBE, 0x24, 0, 1, 0x23, 0x45, 0, 0, 10, 0xF8, 0, 0},
      {0xBE, 0x20, 0, 1, 0x23, 0x45, 0, 0, 10, 0x10, 0, 0},
      {0xD4, 0x20, 0, 1, 0x23, 0x45, 0, 0, 0, 10, 0, 0},
      {0xD5, 0x20, 0, 1, 0x23, 0x45, 0, 0, 10, 0},
      {0xA8, 0x20, 0, 1, 0x23, 0x45, 0, 0, 0, 10, 0, 0},
      {0xBE, 0x24, 0, 1, 0x23, 0x45, 0, 0, 10, 0x10, 0, 0},
  };
  for (int m = 0; m < 10; ++m) {
    Cdb c;
    ASSERT_TRUE(CdbRead(m, 1, 0x12345, 10, &c));
    EXPECT_EQ(Bytes(c), want[m]) << "method " << m;
  }
  Cdb c;
  // Methods run from 0 to 9, and the nearest value on each side must be refused.
  EXPECT_FALSE(CdbRead(10, 0, 0, 10, &c));
  EXPECT_FALSE(CdbRead(-1, 0, 0, 10, &c));
}

// The parameter data is a header, an 8-byte block descriptor and at times a speed page: 4 + 8 = 12
// bytes for the (6) form and 8 + 8 = 16 for the (10) form, or 15 and 24 with a page. The block's
// length byte must match that size, and 0x10 in its byte 1 goes with a page. The block length ends
// the descriptor: 2352 = 0x0930, 2048 = 0x0800.
TEST(CdCommands, BlockLengthSwitch) {
  struct Case {
    const char* what;
    bool atapi;
    int density, blocklen, setspeed, speed;
    std::vector<uint8_t> cdb, data;
  };
  const Case cases[] = {
      {"(6) to 2352, no page", false, 130, 2352, 1, 1, {0x15, 0, 0, 0, 12, 0},
       {0, 0, 0, 8, 130, 0, 0, 0, 0, 0, 0x09, 0x30}},
      {"(6) back to 2048, no page even with SetSpeed 4", false, 0x81, 2048, 4, 2, {0x15, 0, 0, 0, 12, 0},
       {0, 0, 0, 8, 0x81, 0, 0, 0, 0, 0, 0x08, 0x00}},
      {"(6) with page 0x20", false, 130, 2352, 4, 2, {0x15, 0x10, 0, 0, 15, 0},
       {0, 0, 0, 8, 130, 0, 0, 0, 0, 0, 0x09, 0x30, 0x20, 1, 0x11}},
      {"(10) with page 0x23, speed 3", true, 0, 2352, 5, 3, {0x55, 0x10, 0, 0, 0, 0, 0, 0, 24, 0},
       {0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x09, 0x30, 0x23, 6, 3, 1, 3, 0, 0, 0}},
      {"(10) page 0x23 speed 9 gives 4", true, 0, 2352, 5, 9, {0x55, 0x10, 0, 0, 0, 0, 0, 0, 24, 0},
       {0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x09, 0x30, 0x23, 6, 4, 1, 4, 0, 0, 0}},
      {"(10) speed 0: no page", true, 0, 2352, 5, 0, {0x55, 0, 0, 0, 0, 0, 0, 0, 16, 0},
       {0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x09, 0x30}},
  };
  for (const Case& c : cases) {
    ModeSelectBlock m = BuildBlockLengthSwitch(c.atapi, 0, c.density, c.blocklen, c.setspeed, c.speed);
    EXPECT_EQ(Bytes(m.cdb), c.cdb) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(m.data, m.data + m.datalen), c.data) << c.what;
  }
}

// A TOC answer of n descriptors (track i starts at 1000 * i) with data length field len.
std::vector<uint8_t> TocAnswer(int n, int len) {
  // A 4-byte header, then 8 bytes for each descriptor. The length field is passed in apart from n,
  // so a case can claim more or less than it delivers.
  std::vector<uint8_t> a(4 + 8 * static_cast<size_t>(n), 0);
  a[0] = static_cast<uint8_t>(len >> 8);
  a[1] = static_cast<uint8_t>(len);
  for (int i = 0; i < n; ++i) {
    a[4 + 8 * i + 1] = 0x10;
    a[4 + 8 * i + 2] = static_cast<uint8_t>(i + 1);
    // Two bytes hold starts up to 65535, which covers descriptors 0 to 65; the test below looks at
    // descriptor 1.
    a[4 + 8 * i + 6] = static_cast<uint8_t>((1000 * i) >> 8);
    a[4 + 8 * i + 7] = static_cast<uint8_t>(1000 * i);
  }
  return a;
}

// The length field does not count its own two bytes, so the expected count is (length - 2) / 8
// rounded down: 26 gives 3 and 25 gives 2. It is then held between 0 and the descriptors received,
// and to 100 at most.
TEST(CdCommands, TocEntryCountIsClamped) {
  struct Case {
    const char* what;
    int descriptors;  // received
    int length;       // the answer's own data length
    int want;
  };
  const Case cases[] = {
      {"length 26: 3 entries", 3, 26, 3},
      {"length 25 truncates", 3, 25, 2},
      {"length 0 (negative count)", 3, 0, 0},
      {"length 1", 3, 1, 0},
      {"longer than received", 3, 0xFFFF, 3},
      {"more than 100 entries", 120, 2 + 8 * 120, 100},
      {"empty", 0, 2, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> a = TocAnswer(c.descriptors, c.length);
    TocEntry entries[kCdMaxTocEntries];
    ASSERT_EQ(ParseTocAnswer(a, entries), c.want) << c.what;
    // With fewer than two entries parsed, entries[1] is never filled and must not be read.
    if (c.want > 1) {
      EXPECT_EQ(entries[1].lba, 1000);
      EXPECT_EQ(entries[1].track, 2);
      EXPECT_EQ(entries[1].adrcontrol, 0x10);
    }
  }
  // A received part shorter than the header gives nothing.
  std::vector<uint8_t> three = {0, 26, 1};
  TocEntry entries[kCdMaxTocEntries];
  EXPECT_EQ(ParseTocAnswer(three, entries), 0);
}

}  // namespace
