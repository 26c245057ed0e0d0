// The reading engine on simulated drives: the drive scan and its names, the settings,
// the ranges, the speed and read commands sent, the swaps, the retries.
#include <gtest/gtest.h>

#include "cd_fixture.h"

namespace {

// Tests set sim_.drives, start the engine with ini text, and often clear sim_.log before a rip, so
// that Sent returns the commands of that rip without those of the scan.
class CdEngine : public CdTest {
 protected:
  // The command blocks logged with opcode op, in order.
  std::vector<std::vector<uint8_t>> Sent(uint8_t op) const {
    std::vector<std::vector<uint8_t>> out;
    // A log entry may have an empty block, so that is ruled out before its first byte is read.
    for (const SimCommand& c : sim_.log)
      if (!c.cdb.empty() && c.cdb[0] == op) out.push_back(c.cdb);
    return out;
  }
  // Opens first..last on the selected drive and rips it whole.
  std::vector<uint8_t> RipAll(int32_t first, int32_t last, int* chunks = nullptr) {
    int32_t size = 0;
    std::vector<uint8_t> got;
    // EXPECT rather than ASSERT, because gtest's fatal checks need a function returning void.
    EXPECT_EQ(CR_OpenRipper(&size, first, last), 0);
    std::vector<uint8_t> buf(static_cast<size_t>(size));
    int32_t bytes = 0;
    int n = 0;
    // CR_OpenRipper gives the size of one full chunk, so one buffer serves the whole loop. A chunk
    // may be shorter (100 sectors in chunks of 26 leave 22), so just the reported bytes are kept.
    // A nonzero result ends the range, with bytes set to 0.
    while (CR_RipChunk(buf.data(), &bytes) == 0) {
      got.insert(got.end(), buf.begin(), buf.begin() + bytes);
      ++n;
    }
    EXPECT_EQ(bytes, 0);
    CR_CloseReader();
    if (chunks != nullptr) *chunks = n;
    return got;
  }
};

// A drive's section is its padded name with underscores for spaces, and a second drive of the same
// name gets (1) after it. Settings are looked up in the drive's own section and then in
// CDROM_DEFAULTS: drive 1 takes nSpeed=7 from the first and nOffsetEnd=3 from the second, while
// drive 0 keeps the built-in speed 0 and 26 sectors.
TEST_F(CdEngine, ScanNamesDrivesAndReadsTheirSections) {
  sim_.drives = {SimDisc("SAME DRIVE", {0, 100}, 200), SimDisc("SAME DRIVE", {0, 300}, 400),
                 SimEmpty("OTHER")};
  ASSERT_EQ(InitEngine("[SONIVAR_SAME_DRIVE______(1)]\nnSpeed=7\n[CDROM_DEFAULTS]\nnOffsetEnd=3\n"), 0);
  ASSERT_EQ(CR_DriveCount(), 3);
  EXPECT_STREQ(CR_DriveName(0), "SONIVAR SAME DRIVE      ");
  EXPECT_STREQ(CR_DriveName(1), "SONIVAR SAME DRIVE      (1)");
  EXPECT_STREQ(CR_DriveName(2), "SONIVAR OTHER           ");
  DriveParams p;
  CR_SelectDrive(1);
  ASSERT_EQ(CR_GetDriveParams(&p), 0);
  EXPECT_EQ(p.nSpeed, 7);
  EXPECT_EQ(p.nOffsetEnd, 3);
  CR_SelectDrive(0);
  ASSERT_EQ(CR_GetDriveParams(&p), 0);
  EXPECT_EQ(p.nSpeed, 0);
  EXPECT_EQ(p.nNumReadSectors, 26);
  CR_SelectDrive(2);
  EXPECT_NE(CR_UnitReady(), 1);
  CR_SelectDrive(0);
  EXPECT_EQ(CR_UnitReady(), 1);
}

// nActive counts from 0 and is held to the drives found: with two drives, 5 selects the second and
// -3 the first.
TEST_F(CdEngine, ActiveDriveIsClamped) {
  sim_.drives = {SimDisc("A", {0, 100}, 200), SimDisc("B", {0, 100}, 200)};
  struct Case {
    const char* value;
    std::string want;
  };
  for (const Case& c : {Case{"5", "SONIVAR B"}, Case{"-3", "SONIVAR A"}, Case{"1", "SONIVAR B"}}) {
    ASSERT_EQ(InitEngine(std::string("nActive=") + c.value + "\n"), 0);
    DriveParams p;
    CR_GetDriveParams(&p);
    // DriveName is padded with spaces, so just its beginning is compared.
    EXPECT_EQ(std::string(p.DriveName).substr(0, c.want.size()), c.want) << c.value;
  }
}

TEST_F(CdEngine, AdaptersFromPortsAndNoDrive) {
  sim_.drives = {SimDisc("A", {0, 100}, 200), SimDisc("B", {0, 100}, 200)};
  sim_.drives[0].address = {1, 0, 0};
  sim_.drives[1].address = {2, 3, 0};
  ASSERT_EQ(InitEngine(), 0);
  ASSERT_EQ(CR_DriveCount(), 2);
  int adapters = 0, type = 0;
  EXPECT_EQ(PassSupportInfo(&adapters), 1);
  // Adapter numbers are places in the sorted list of ports, and port 0 is in the list even without
  // a drive: ports 0, 1 and 2 make three adapters.
  EXPECT_EQ(adapters, 3);
  // Nothing is attached to port 0, so its targets answer 0x82, no device.
  for (int t = 0; t < 12; ++t) EXPECT_EQ(PassDeviceType(0, t, 0, &type), 0x82);
  EXPECT_EQ(PassDeviceType(1, 0, 0, &type), 1);
  // Type 5 is the SCSI device type of CD drives.
  EXPECT_EQ(type, 5);
  EXPECT_EQ(PassDeviceType(2, 3, 0, &type), 1);
  // A system without the address question numbers the port by the letter.
  sim_.drives[0].addressunsupported = true;
  ASSERT_EQ(InitEngine(), 0);
  PassSupportInfo(&adapters);
  EXPECT_EQ(adapters, 3);  // ports 0, 2 and 3 ('D' is letter index 3)
  // Drive A, now on port 3, is found at adapter 2, because ports 0, 2 and 3 become adapters 0, 1
  // and 2.
  EXPECT_EQ(PassDeviceType(2, 0, 0, &type), 1);

  sim_.drives.clear();
  EXPECT_EQ(InitEngine(), kCrNoPassThroughDrive);
  EXPECT_EQ(CR_DriveCount(), 0);
  EXPECT_EQ(CR_UnitReady(), 1);  // the not-initialised answer
  // An empty svcda.ini names no transport layer, so CR_Init tries the host-adapter library instead
  // of the pass-through layer.
  WriteBytes(Ini(), "");
  EXPECT_EQ(CR_Init(Ini().c_str()), kCrAspiNotFound);  // no host-adapter library here
}

TEST_F(CdEngine, RangesCoverAtLeastTenSectors) {
  sim_.drives = {SimDisc("A", {0, 2000}, 4000)};
  struct Case {
    const char* what;
    std::string ini;
    int32_t first, last;
    int32_t wantfrom, wantsectors;
  };
  const Case cases[] = {
      {"1000..1004 gives 1000..1009", "", 1000, 1004, 1000, 10},
      {"offset start -2000 starts at 0", "nOffsetStart=-2000\n", 1000, 1004, 0, 1010},
      {"offset end", "nOffsetEnd=5\n", 1000, 1029, 1000, 35},
      {"chunks of 26", "", 100, 199, 100, 100},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(InitEngine("[CDROM_DEFAULTS]\n" + c.ini), 0);
    int32_t size = 0;
    ASSERT_EQ(CR_OpenRipper(&size, c.first, c.last), 0);
    // The size is that of a full chunk, 26 * 2352 = 61152 bytes, even when the range has just 10
    // sectors. This first opening is for the size alone and is closed before RipAll opens the
    // range again.
    EXPECT_EQ(size, 26 * 2352);
    CR_CloseReader();
    EXPECT_EQ(RipAll(c.first, c.last), SimSectors(c.wantfrom, c.wantsectors)) << c.what;
  }
}

// Type 19 uses the ReadMethod of the settings, so method 8 sends 0xA8; types 0 and 14 bring their
// own method, 0xBE and 0xD8, whatever the settings say. Speed 4 goes out as 4 * 176 = 0x02C0, and
// SetSpeed=2 sends the speed by MODE SELECT (0x15) instead.
TEST_F(CdEngine, SpeedAndReadCommandsByDriveType) {
  sim_.drives = {SimDisc("A", {0, 2000}, 4000)};
  struct Case {
    const char* what;
    std::string section;
    uint8_t speedop;             // 0: no speed command
    std::vector<uint8_t> speed;  // its bytes 0..3
    uint8_t readop;
  };
  const Case cases[] = {
      {"speed 4, SET CD SPEED", "nSpeed=4\n", 0xBB, {0xBB, 0, 0x02, 0xC0}, 0xBE},
      {"speed 48", "nSpeed=48\n", 0xBB, {0xBB, 0, 0xFF, 0xFF}, 0xBE},
      {"speed 0 sends nothing", "nSpeed=0\n", 0, {}, 0xBE},
      {"type 19 keeps READ (12)", "DriveType=19\nReadMethod=8\nnSpeed=2\nSetSpeed=2\n", 0x15, {0x15, 0x10, 0, 0}, 0xA8},
      {"type 0 overrides method 8", "DriveType=0\nReadMethod=8\n", 0, {}, 0xBE},
      {"type 14: 0xD8", "DriveType=14\n", 0, {}, 0xD8},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(InitEngine("[SONIVAR_A_______________]\n" + c.section), 0);
    // The commands of the scan are dropped here. The ten sectors below fit in one chunk of 26, so
    // exactly one read command must remain.
    sim_.log.clear();
    RipAll(100, 109);
    std::vector<uint8_t> ops = sim_.Opcodes();
    ASSERT_FALSE(ops.empty()) << c.what;
    if (c.speedop != 0) {
      auto sent = Sent(c.speedop);
      ASSERT_EQ(sent.size(), 1u) << c.what;
      EXPECT_EQ(std::vector<uint8_t>(sent[0].begin(), sent[0].begin() + 4), c.speed) << c.what;
    } else {
      EXPECT_TRUE(Sent(0xBB).empty()) << c.what;
    }
    EXPECT_EQ(Sent(c.readop).size(), 1u) << c.what;
  }
}

// A stereo frame has four bytes, two for each channel. Swapping bytes turns 0 1 2 3 into 1 0 3 2,
// swapping channels gives 2 3 0 1, and both together give 3 2 1 0. The expected data is built here
// from the plain sectors, apart from the engine's own swap code.
TEST_F(CdEngine, ByteAndChannelSwaps) {
  sim_.drives = {SimDisc("A", {0, 2000}, 4000)};
  struct Case {
    std::string section;
    bool bytes, channels;
  };
  for (const Case& c : {Case{"", false, false}, Case{"DriveType=19\nEndian=0\n", true, false},
                        Case{"bSwapLefRightChannel=1\n", false, true},
                        Case{"DriveType=19\nEndian=0\nbSwapLefRightChannel=1\n", true, true}}) {
    ASSERT_EQ(InitEngine("[SONIVAR_A_______________]\n" + c.section), 0);
    std::vector<uint8_t> got = RipAll(500, 509);
    std::vector<uint8_t> want = SimSectors(500, 10);
    for (size_t k = 0; k < want.size(); k += 4) {
      uint8_t f[4] = {want[k], want[k + 1], want[k + 2], want[k + 3]};
      if (c.bytes) std::swap(f[0], f[1]), std::swap(f[2], f[3]);
      if (c.channels) std::swap(f[0], f[2]), std::swap(f[1], f[3]);
      std::copy(f, f + 4, want.begin() + static_cast<long>(k));
    }
    EXPECT_EQ(got, want) << c.section;
  }
}

// After a failed read the engine sets single speed, reads once at a distant place to move the
// head, and tries the chunk again. The place is the range start for a failure in the first half,
// and near the range end for one in the second half.
TEST_F(CdEngine, FailedReadReseeksAtSingleSpeed) {
  sim_.drives = {SimDisc("A", {0, 2000}, 4000)};
  ASSERT_EQ(InitEngine("[CDROM_DEFAULTS]\nnNumReadSectors=10\nnSpeed=8\n"), 0);
  sim_.drives[0].failreads = {1085};  // in the second half of 1000..1099
  sim_.log.clear();
  std::vector<uint8_t> got = RipAll(1000, 1099);
  ASSERT_EQ(got.size(), 100u * 2352);
  std::vector<uint8_t> want = SimSectors(1000, 100);
  // The chunk 1080..1089 holds the bad sector, so sectors 80 to 89 of the result are zeros. The
  // rip goes on and its length stays 100 sectors, so later audio keeps its place.
  std::fill(want.begin() + 80 * 2352, want.begin() + 90 * 2352, 0);  // the second attempt failed too
  EXPECT_EQ(got, want);
  std::vector<int32_t> reads;
  // Bytes 4 and 5 are the low 16 bits of the address, enough for a disc that ends at 4000.
  for (const auto& c : Sent(0xBE)) reads.push_back((c[4] << 8) | c[5]);
  // The three reads at 1080 are the failed one, the re-seek and the second attempt; the re-seek
  // lands on the same chunk because 1100 - 10 - 10 = 1080.
  const std::vector<int32_t> wantreads = {1000, 1010, 1020, 1030, 1040, 1050, 1060, 1070, 1080,
                                          1080, 1080, 1090};
  EXPECT_EQ(reads, wantreads);  // the re-seek: range end - 10 - 10
  auto speeds = Sent(0xBB);
  // One command sets speed 8 at the start and one sets single speed after the failure; the higher
  // speed is not set again during this rip.
  ASSERT_EQ(speeds.size(), 2u);
  EXPECT_EQ(speeds[1][3], 176);  // single speed
  // In the first half the re-seek goes to the range start.
  sim_.drives[0].failreads = {1015};
  sim_.log.clear();
  RipAll(1000, 1099);
  reads.clear();
  for (const auto& c : Sent(0xBE)) reads.push_back((c[4] << 8) | c[5]);
  ASSERT_GE(reads.size(), 4u);
  // Here 1010 fails, 1000 is the re-seek and 1010 the second attempt.
  EXPECT_EQ(std::vector<int32_t>(reads.begin(), reads.begin() + 4), (std::vector<int32_t>{1000, 1010, 1000, 1010}));
  // A short range re-seeks no lower than its start.
  sim_.drives[0].failreads = {1003};
  sim_.log.clear();
  RipAll(1000, 1004);
  reads.clear();
  for (const auto& c : Sent(0xBE)) reads.push_back((c[4] << 8) | c[5]);
  // The range is widened to 1000..1009, so end - 10 - 10 would be 990, before its start. The three
  // reads are the failure, the re-seek and the second attempt.
  EXPECT_EQ(reads, (std::vector<int32_t>{1000, 1000, 1000}));
}

TEST_F(CdEngine, RefusedSettings) {
  sim_.drives = {SimDisc("A", {0, 2000}, 4000)};
  struct Case {
    const char* section;
    const char* log;
  };
  // A null log means that just the refusal is checked. 2000000 sectors are refused because 2000000
  // * 2352 bytes, about 4.7 thousand million, do not fit the int32_t chunk size.
  const Case cases[] = {
      {"nRippingMode=1\n", nullptr},
      {"nNumReadSectors=0\n", "CR_OpenRipper bad nNumReadSectors 0"},
      {"nNumReadSectors=-5\n", "CR_OpenRipper bad nNumReadSectors -5"},
      {"nNumReadSectors=2000000\n", "CR_OpenRipper bad nNumReadSectors 2000000"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(InitEngine(std::string("[CDROM_DEFAULTS]\n") + c.section), 0);
    int32_t size = 0;
    EXPECT_EQ(CR_OpenRipper(&size, 0, 100), 1) << c.section;
    if (c.log != nullptr) {
      EXPECT_TRUE(LogHas(c.log)) << c.section;
    }
  }
  // A read method beyond the table fails the read without a command, logged once.
  ASSERT_EQ(InitEngine("[SONIVAR_A_______________]\nDriveType=19\nReadMethod=10\n"), 0);
  svLogClear();
  sim_.log.clear();
  std::vector<uint8_t> got = RipAll(0, 19);
  // The failed chunk comes out as zeros at full length, as after a failed read of the disc.
  EXPECT_EQ(got, std::vector<uint8_t>(20 * 2352, 0));
  // Speed, tray lock and mode commands may still be sent; any other opcode, and so each read form,
  // fails the test.
  for (uint8_t op : sim_.Opcodes()) EXPECT_TRUE(op == 0xBB || op == 0x1E || op == 0x55) << int(op);
  int lines = 0;
  for (const std::string& m : LogMessages()) lines += m.find("CR_RipChunk bad ReadMethod 10") == 0;
  EXPECT_LE(lines, 1);
}

TEST_F(CdEngine, MediaChangedAndLostHandleAreRetriedOnce) {
  sim_.drives = {SimDisc("A", {0, 2000}, 4000)};
  ASSERT_EQ(InitEngine(), 0);
  // Taken after the scan, so a higher number later can come only from opening the drive again.
  const int opens = sim_.drives[0].opens;
  sim_.drives[0].unitattention = 1;
  EXPECT_EQ(CR_UnitReady(), 1);
  sim_.drives[0].invalidhandle = 1;
  EXPECT_EQ(CR_UnitReady(), 1);
  EXPECT_GT(sim_.drives[0].opens, opens);
  // The counter says how many commands answer that the medium changed. One is hidden by the retry,
  // but two use up the retry as well, and the second answer is returned.
  sim_.drives[0].unitattention = 2;
  EXPECT_EQ(CR_UnitReady(), 4);  // the second answer stands
  sim_.drives[0].notready = true;
  EXPECT_EQ(CR_UnitReady(), 4);
  CR_ReadToc();
  EXPECT_EQ(CR_TrackCount(), 0);
}

TEST_F(CdEngine, TocFromTheDrive) {
  sim_.drives = {SimDisc("A", {0, 13000, 26000}, 30000)};
  ASSERT_EQ(InitEngine(), 0);
  CR_ReadToc();
  EXPECT_EQ(CR_TrackCount(), 3);
  uint8_t track = 0;
  EXPECT_EQ(CR_TocEntry(1, &track), 13000);
  EXPECT_EQ(track, 2);
  // The entry after the last track is the lead-out, track number 0xAA. It can be read as an entry
  // but does not count as a track, and indexes outside the table give 0.
  EXPECT_EQ(CR_TocEntry(3, &track), 30000);
  EXPECT_EQ(track, 0xAA);
  EXPECT_EQ(CR_TocEntry(4), 0);
  EXPECT_EQ(CR_TocEntry(-1), 0);
  struct Case {
    int32_t length;
    int want;
  };
  // One entry is taken off for the lead-out: 26 gives (26 - 2) / 8 = 3 entries and 2 tracks, and
  // 10 gives one entry and no track. 0 stays at 0 instead of going below, and 0xFFFF is limited to
  // the four entries received.
  for (Case c : {Case{26, 2}, Case{0, 0}, Case{0xFFFF, 3}, Case{10, 0}}) {
    sim_.drives[0].tocanswerlength = c.length;
    CR_ReadToc();
    EXPECT_EQ(CR_TrackCount(), c.want) << c.length;
  }
}

TEST_F(CdEngine, SaveSettingsWritesEveryKey) {
  sim_.drives = {SimDisc("A", {0, 100}, 200)};
  ASSERT_EQ(InitEngine(), 0);
  ASSERT_EQ(CR_SaveSettings(), 0);
  std::vector<unsigned char> b = ReadBytes(Ini());
  std::string text(b.begin(), b.end());
  // The section name and its first three keys are searched as one string, so their order in the
  // file is checked too.
  EXPECT_NE(text.find("[SONIVAR_A_______________]\nnOffsetStart=0\nnOffsetEnd=0\nnSpeed=0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("nRippingMode=0\n"), std::string::npos);
  EXPECT_NE(text.find("nActive=0\n"), std::string::npos);
  EXPECT_NE(text.find("nTransportLayer=1\n"), std::string::npos);
}

}  // namespace
