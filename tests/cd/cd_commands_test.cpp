// The command blocks byte for byte, and the READ TOC answer under short and hostile lengths.
#include <gtest/gtest.h>

#include <vector>

#include "cd/cd_commands.h"

namespace {

// Copies just the c.len bytes in use, so comparing with a vector checks a block's length as well
// as its contents.
std::vector<uint8_t> Bytes(const Cdb& c) { return {c.b, c.b + c.len}; }

TEST(CdCommands, BlocksByteForByte) {
  struct Case {
    const char* what;
    Cdb cdb;
    std::vector<uint8_t> want;
  };
  // Filled while the table below is built: its last row calls CdbModeSelectSpeedPage(3, page), and
  // the check after the loop relies on that call having run.
  uint8_t page[8];
  // The lun sits in the top three bits of byte 1: lun 1 gives 0x20, lun 2 gives 0x40. SET CD SPEED
  // carries the speed times 176, high byte first: 4 gives 704 = 0x02C0 and 47 gives 8272 = 0x2050,
  // while 48 already gives 0xFFFF.
  const Case cases[] = {
      {"test unit ready", CdbTestUnitReady(), {0, 0, 0, 0, 0, 0}},
      {"inquiry lun 1", CdbInquiry(1), {0x12, 0x20, 0, 0, 36, 0}},
      {"read toc", CdbReadToc(0), {0x43, 0, 0, 0, 0, 0, 1, 0x08, 0x00, 0}},
      {"sessions", CdbReadSessionInfo(1), {0x43, 0x20, 1, 0, 0, 0, 0, 0, 12, 0}},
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
  // The page has codes for speeds 1, 2 and 4 and one for everything faster here. A speed in
  // between takes the code of the next lower one, so 3 shares code 1 with 2, and both 5 and 40
  // give 4.
  for (Code c : {Code{1, 0}, Code{2, 1}, Code{3, 1}, Code{4, 2}, Code{5, 4}, Code{40, 4}}) {
    CdbModeSelectSpeedPage(c.speed, page);
    EXPECT_EQ(page[6], c.code) << c.speed;
  }
}

// The index into want is the read method. The LBA is in bytes 2 to 5, high byte first. The count
// ends in byte 8 in the ten-byte forms and the 0xBE ones, but in byte 9 in the other twelve-byte
// forms, so methods 2 and 6 differ although both use 0xD4.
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
    // Fatal on failure, since c is read right after.
    ASSERT_TRUE(CdbRead(m, 1, 0x12345, 10, &c));
    EXPECT_EQ(Bytes(c), want[m]) << "method " << m;
  }
  Cdb c;
  // Methods run from 0 to 9; the neighbours on both sides must be refused.
  EXPECT_FALSE(CdbRead(10, 0, 0, 10, &c));
  EXPECT_FALSE(CdbRead(-1, 0, 0, 10, &c));
}

TEST(CdCommands, BlockLengthSwitch) {
  struct Case {
    const char* what;
    bool atapi;
    int density, blocklen, setspeed, speed;
    std::vector<uint8_t> cdb, data;
  };
  // The (6) data is a 4-byte header and an 8-byte block descriptor, 12 bytes, or 15 with the
  // 3-byte page 0x20. The (10) header takes 8 bytes, giving 16, or 24 with the 8-byte page 0x23.
  // The descriptor ends in the block length: 2352 is 0x0930, 2048 is 0x0800. Byte 1 of the command
  // is 0x10 only in the rows that carry a page.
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
    // datalen bounds the copy, so a page left out or added by mistake shows up as a different
    // size.
    EXPECT_EQ(std::vector<uint8_t>(m.data, m.data + m.datalen), c.data) << c.what;
  }
}

// A TOC answer of n descriptors (track i starts at 1000 * i) with data length field len.
std::vector<uint8_t> TocAnswer(int n, int len) {
  // A 4-byte header and 8 bytes per descriptor. len is stored as given, whatever n is, so that an
  // answer can claim more or less than it holds.
  std::vector<uint8_t> a(4 + 8 * static_cast<size_t>(n), 0);
  a[0] = static_cast<uint8_t>(len >> 8);
  a[1] = static_cast<uint8_t>(len);
  for (int i = 0; i < n; ++i) {
    a[4 + 8 * i + 1] = 0x10;
    a[4 + 8 * i + 2] = static_cast<uint8_t>(i + 1);
    // Only the low 16 bits of the start are stored, enough for the entry the test reads back; from
    // i = 66 on (66000) the value wraps.
    a[4 + 8 * i + 6] = static_cast<uint8_t>((1000 * i) >> 8);
    a[4 + 8 * i + 7] = static_cast<uint8_t>(1000 * i);
  }
  return a;
}

TEST(CdCommands, TocEntryCountIsClamped) {
  struct Case {
    const char* what;
    int descriptors;  // received
    int length;       // the answer's own data length
    int want;
  };
  // The length field counts the bytes after itself: 2 of header, then the descriptors. So 26 gives
  // (26 - 2) / 8 = 3 and 25 gives 2. The result is bounded by what was received (0xFFFF would
  // claim 8191) and by the 100 entries of the table.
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
    // entries[1] is filled only when at least two entries were parsed.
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

// The sectors of a track by the TOC: to the next track, the last to the lead-out, the
// last audio track of an enhanced CD to the end of its session.
TEST(CdCommands, TrackSpansFromTheToc) {
  // Bit 0x04 of the control value marks a data track: 0x14 against 0x10 for audio.
  auto entry = [](int track, int32_t lba, bool data = false) {
    return TocEntry{static_cast<uint8_t>(data ? 0x14 : 0x10), static_cast<uint8_t>(track), lba};
  };
  const std::vector<TocEntry> audio = {entry(1, 0), entry(2, 1033), entry(3, 2101), entry(0xAA, 3017)};
  // An enhanced CD: audio to 60000, the data track 11400 sectors on.
  const std::vector<TocEntry> enhanced = {entry(1, 0), entry(2, 30000), entry(3, 71400, true), entry(0xAA, 90000)};
  // A data track right behind a short audio track: no room for the sessions' gap.
  const std::vector<TocEntry> close = {entry(1, 0), entry(2, 5000, true), entry(0xAA, 9000)};
  // Data first (a mixed-mode disc), audio behind it.
  const std::vector<TocEntry> mixed = {entry(1, 0, true), entry(2, 20000), entry(0xAA, 30000)};
  struct Case {
    const char* what;
    // A reference to one of the lists above, which must outlive the table.
    const std::vector<TocEntry>& toc;
    int track, lastsessiontrack;
    bool ok;
    int32_t start, end;
  };
  // An end is pulled back by 11400 sectors only if the next track is the data track that begins
  // the last session: 71400 - 11400 = 60000 for track 2 of the enhanced disc. With the close disc
  // 5000 - 11400 would fall before the track's start, so the end stays at 5000.
  const Case cases[] = {
      {"first track", audio, 1, 0, true, 0, 1033},
      {"middle track", audio, 2, 0, true, 1033, 2101},
      {"last track to the lead-out", audio, 3, 0, true, 2101, 3017},
      {"track 0", audio, 0, 0, false, 0, 0},
      {"the lead-out is no track", audio, 4, 0, false, 0, 0},
      {"a second session's data track", enhanced, 2, 3, true, 30000, 60000},
      {"no second session shown", enhanced, 2, 0, true, 30000, 71400},
      {"the last session begins elsewhere", enhanced, 2, 2, true, 30000, 71400},
      {"the data track itself", enhanced, 3, 3, true, 71400, 90000},
      {"an audio track before the first", enhanced, 1, 3, true, 0, 30000},
      {"the gap would not fit", close, 1, 2, true, 0, 5000},
      {"audio after a data track", mixed, 2, 0, true, 20000, 30000},
  };
  for (const Case& c : cases) {
    int32_t start = 0, end = 0;
    ASSERT_EQ(TocTrackSpan(c.toc, c.track, c.lastsessiontrack, &start, &end), c.ok) << c.what;
    // A refused track has no span; the zeros in its row are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(start, c.start) << c.what;
    EXPECT_EQ(end, c.end) << c.what;
  }
}

TEST(CdCommands, LastSessionTrackOfTheSessionsAnswer) {
  struct Case {
    const char* what;
    std::vector<uint8_t> answer;
    int want;
  };
  // Bytes 2 and 3 are the first and last session, and byte 6 is the track that begins the last
  // one. Equal session numbers give 0, the value TocTrackSpan takes for no second session. The
  // short answer still claims 10 bytes but ends just before byte 6, and gives 0 too.
  const Case cases[] = {
      {"two sessions, the second from track 12", {0, 10, 1, 2, 0, 0x14, 12, 0, 0, 1, 0x17, 0x70}, 12},
      {"one session", {0, 10, 1, 1, 0, 0x10, 1, 0, 0, 0, 0, 0}, 0},
      {"cut short", {0, 10, 1, 2, 0, 0x14}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLastSessionTrack(c.answer), c.want) << c.what;
}

}  // namespace
