// Secure reading and the track checks on simulated drives: the checksums against a
// reference computed here, the log line after a track, flaky and unreadable sectors in
// secure mode, the commands of normal mode, the settings in svcda.ini.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cd/cd_checksums.h"
#include "cd_fixture.h"
#include "platform/file_utils.h"

namespace {

uint32_t RefCrc32(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320u : 0);
  }
  return ~crc;
}

// The AccurateRip sums by their definition, in 64-bit sums cut to 32 bits at the end.
void RefAccurateRip(const std::vector<uint8_t>& bytes, bool first, bool last, uint32_t* v1, uint32_t* v2) {
  const uint64_t n = bytes.size() / 4;
  const uint64_t from = first ? 5 * 588 : 1, to = last ? n - 5 * 588 : n;
  uint64_t s1 = 0, s2 = 0;
  for (uint64_t i = 1; i <= n; ++i) {
    if (i < from || i > to) continue;
    const uint8_t* p = bytes.data() + (i - 1) * 4;
    const uint64_t word = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint64_t>(p[3]) << 24;
    s1 += word * i;
    s2 += ((word * i) & 0xFFFFFFFFu) + ((word * i) >> 32);
  }
  *v1 = static_cast<uint32_t>(s1);
  *v2 = static_cast<uint32_t>(s2);
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words)
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(w >> (8 * k)));
  return out;
}

TEST(TrackChecksums, KnownValuesAndTheReference) {
  TrackChecksums sums;
  const std::string check = "123456789";
  sums.Begin(2, false, false);
  sums.Add(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(check.data()), check.size()));
  EXPECT_EQ(sums.Crc32(), 0xCBF43926u);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t v1, v2;
  };
  const Case cases[] = {
      {"words 1, 2, 3", Words({1, 2, 3}), 14, 14},
      // 0xFFFFFFFF * 2 = 0x1FFFFFFFE: v1 takes the low half, v2 both halves.
      {"a product beyond 32 bits", Words({0, 0xFFFFFFFFu}), 0xFFFFFFFEu, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    sums.Begin(static_cast<int64_t>(c.bytes.size() / 4), false, false);
    sums.Add(c.bytes);
    EXPECT_EQ(sums.AccurateRipV1(), c.v1) << c.what;
    EXPECT_EQ(sums.AccurateRipV2(), c.v2) << c.what;
    EXPECT_EQ(sums.Crc32(), RefCrc32(c.bytes)) << c.what;
  }

  // Twelve sectors of the pattern, fed in uneven pieces, as a middle, first, last and
  // only track.
  const std::vector<uint8_t> track = SimSectors(70000, 12);
  for (int kind = 0; kind < 4; ++kind) {
    const bool first = (kind & 1) != 0, last = (kind & 2) != 0;
    sums.Begin(12 * 588, first, last);
    for (size_t at = 0; at < track.size();) {
      const size_t n = std::min<size_t>(track.size() - at, 4 * (1 + at % 997));
      sums.Add(std::span<const uint8_t>(track.data() + at, n));
      at += n;
    }
    uint32_t v1 = 0, v2 = 0;
    RefAccurateRip(track, first, last, &v1, &v2);
    EXPECT_EQ(sums.Crc32(), RefCrc32(track)) << kind;
    EXPECT_EQ(sums.AccurateRipV1(), v1) << kind;
    EXPECT_EQ(sums.AccurateRipV2(), v2) << kind;
    EXPECT_NE(v1, v2) << kind;
  }
}

// Tracks of 1000 sectors at 0, 1000 and 2000: chunks of 10 start at whole tens.
class CdSecure : public CdTest {
 protected:
  void SetUp() override {
    CdTest::SetUp();
    sim_.drives = {SimDisc("SECURE", {0, 1000, 2000}, 3000)};
  }
  // Scans with svcda.ini holding settings for every drive.
  void Scan(const std::string& defaults) {
    WriteBytes(Ini(), "[CDROM_DEFAULTS]\n" + defaults);
    ASSERT_EQ(CdaInitCDRom(), 0);
  }
  // Reads track whole through the drive layer, as the track player does.
  std::vector<uint8_t> ReadTrack(int track) {
    std::vector<uint8_t> got;
    int first = 0, last = 0;
    EXPECT_EQ(CdaSetActiveDriveLetter('D'), 0);
    EXPECT_EQ(CdaGetCdInfo(1, &first, &last), 0);
    CdDrive& d = g_cddrives[1];
    d.track = track;
    EXPECT_EQ(CdaGetTrackStartEnd(1), 0);
    d.lba = d.lbastart.load();
    g_cdabuf.assign(static_cast<size_t>(kCdSectorsPerRead) * kCdSectorBytes, 0);
    EXPECT_EQ(CdaOpenRipper(), 0);
    while (d.lba < d.lbalast) {
      int32_t bytes = 0;
      if (CdaReadTrack(1, &bytes) != 0 || bytes <= 0) break;
      got.insert(got.end(), g_cdabuf.begin(), g_cdabuf.begin() + bytes);
      d.lba += bytes / kCdSectorBytes;
    }
    CdaClose(1);
    return got;
  }
  // The log line of track, its checksums those of want.
  static std::string Line(int track, const std::vector<uint8_t>& want, const std::string& tail) {
    uint32_t v1 = 0, v2 = 0;
    RefAccurateRip(want, track == 1, track == 3, &v1, &v2);
    char line[160];
    std::snprintf(line, sizeof line, "CdaReadTrack track %d crc32 %08X arv1 %08X arv2 %08X %s", track,
                  RefCrc32(want), v1, v2, tail.c_str());
    return line;
  }
  std::vector<std::string> TrackLines() const {
    std::vector<std::string> out;
    for (const std::string& m : LogMessages())
      if (m.rfind("CdaReadTrack track ", 0) == 0) out.push_back(m);
    return out;
  }
  // The READ CD blocks sent, in order.
  std::vector<std::vector<uint8_t>> Reads() const {
    std::vector<std::vector<uint8_t>> out;
    for (const SimCommand& c : sim_.log)
      if (c.cdb[0] == 0xBE) out.push_back(c.cdb);
    return out;
  }
};

// Each track read whole logs its checksums; normal mode checks nothing.
TEST_F(CdSecure, EachTrackLogsItsChecksums) {
  Scan("");
  for (int track = 1; track <= 3; ++track) {
    svLogClear();
    const std::vector<uint8_t> want = SimSectors(1000 * (track - 1), 1000);
    EXPECT_TRUE(ReadTrack(track) == want) << track;
    EXPECT_EQ(TrackLines(), std::vector<std::string>{Line(track, want, "unchecked")}) << track;
  }
}

// Normal mode sends what it always did, whatever the secure keys say when off: one
// READ CD of whole sectors per chunk, in order, nothing else between; a flaky sector
// comes as the drive sends it.
TEST_F(CdSecure, NormalModeSendsTheSameCommands) {
  sim_.drives[0].flaky = {1015};
  sim_.drives[0].c2 = true;
  std::vector<std::vector<uint8_t>> logs;
  for (const char* ini : {"", "bSecureRead=0\nnSecureRereads=3\n"}) {
    Scan(ini);
    sim_.log.clear();
    const std::vector<uint8_t> got = ReadTrack(2);
    EXPECT_FALSE(got == SimSectors(1000, 1000)) << ini;
    std::vector<uint8_t> ops;
    for (const SimCommand& c : sim_.log) ops.insert(ops.end(), c.cdb.begin(), c.cdb.end());
    logs.push_back(ops);
    const auto reads = Reads();
    ASSERT_EQ(reads.size(), 100u) << ini;
    for (size_t i = 0; i < reads.size(); ++i) {
      EXPECT_EQ(reads[i][9], 0xF8) << i;
      EXPECT_EQ((reads[i][2] << 24 | reads[i][3] << 16 | reads[i][4] << 8 | reads[i][5]), 1000 + 10 * static_cast<int>(i));
    }
    CdaShutdown();
    sim_.drives[0].reads.clear();
  }
  EXPECT_EQ(logs[0], logs[1]);
}

// Secure mode: a flaky stretch is read again until two reads agree, and the track is the
// disc's; an unreadable one is reported and the reading goes on. With a drive that
// gives C2 pointers they are asked for; one that refuses them is read without.
TEST_F(CdSecure, FlakyRecoveredUnreadableReported) {
  struct Case {
    const char* what;
    std::string ini;
    std::vector<int32_t> flaky, unreadable;
    int32_t failing;  // a read of this sector fails (a medium error); -1 none
    bool c2;
    int rereads, unsure;
  };
  const Case cases[] = {
      // Reads 1 and 2 wrong and unlike, 3 and 4 right: two re-reads of one chunk.
      {"flaky in one chunk", "", {1012, 1013, 1014}, {}, -1, false, 2, 0},
      {"flaky in two chunks", "", {1018, 1019, 1020}, {}, -1, false, 4, 0},
      {"flaky, C2 pointers", "", {1012}, {}, -1, true, 2, 0},
      {"flaky, one re-read allowed", "nSecureRereads=1\n", {1012, 1013}, {}, -1, false, 1, 2},
      // Every read differs: all eight re-reads spent, the two sectors unsure.
      {"unreadable", "", {}, {1500, 1501}, -1, false, 8, 2},
      {"unreadable, C2 pointers", "nSecureRereads=3\n", {1200}, {1500}, -1, true, 2 + 3, 1},
      // Every read of the chunk 1500..1509 fails: its ten sectors come as zeros, unsure.
      {"medium error", "nSecureRereads=2\n", {}, {}, 1503, false, 2, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.drives[0].flaky = {c.flaky.begin(), c.flaky.end()};
    sim_.drives[0].unreadable = {c.unreadable.begin(), c.unreadable.end()};
    sim_.drives[0].c2 = c.c2;
    sim_.drives[0].failreads.clear();
    if (c.failing >= 0) sim_.drives[0].failreads = {c.failing};
    sim_.drives[0].reads.clear();
    Scan("bSecureRead=1\n" + c.ini);
    sim_.log.clear();
    svLogClear();
    const std::vector<uint8_t> got = ReadTrack(2);
    const std::vector<uint8_t> want = SimSectors(1000, 1000);
    ASSERT_EQ(got.size(), want.size());
    for (int32_t s = 0; s < 1000; ++s) {
      // An unsure sector comes as read last: right for a flaky one, wrong for an unreadable one.
      const bool bad = sim_.drives[0].unreadable.count(1000 + s) != 0 || (c.failing >= 0 && (1000 + s) / 10 == c.failing / 10);
      const bool same = std::equal(want.begin() + s * 2352, want.begin() + (s + 1) * 2352, got.begin() + s * 2352);
      EXPECT_EQ(same, !bad) << "sector " << 1000 + s;
    }
    const std::string tail = "rereads " + std::to_string(c.rereads) + " unsure " + std::to_string(c.unsure);
    EXPECT_EQ(TrackLines(), std::vector<std::string>{Line(2, got, tail)});
    // Two reads of each chunk and the re-reads, each after a sector read far away (the
    // disc's last before the lead-out, or its first from the disc's middle on); a drive
    // without C2 pointers is asked for them once.
    const auto reads = Reads();
    const int secure = 100 * 2 + c.rereads;
    EXPECT_EQ(reads.size(), static_cast<size_t>(secure + (secure - 100) + (c.c2 ? 0 : 1)));
    int far = 0, withc2 = 0;
    for (const auto& r : reads) {
      const int lba = r[2] << 24 | r[3] << 16 | r[4] << 8 | r[5];
      far += lba == 2999 || lba == 0 ? 1 : 0;
      withc2 += (r[9] & 0x02) != 0 ? 1 : 0;
    }
    EXPECT_EQ(far, secure - 100);
    EXPECT_EQ(withc2, c.c2 ? secure : 1);
    CdaShutdown();
  }
}

// A drive that refuses the C2 pointers is asked once, then read without them.
TEST_F(CdSecure, DriveWithoutC2IsAskedOnce) {
  Scan("bSecureRead=1\n");
  CR_SelectDrive(0);
  DriveParams p;
  CR_GetDriveParams(&p);
  ASSERT_EQ(p.ReadMethod, 0);
  sim_.log.clear();
  EXPECT_TRUE(ReadTrack(1) == SimSectors(0, 1000));
  const auto reads = Reads();
  ASSERT_GT(reads.size(), 2u);
  EXPECT_EQ(reads[0][9], 0xFA);
  for (size_t i = 1; i < reads.size(); ++i) EXPECT_EQ(reads[i][9], 0xF8) << i;
}

// The keys go to svcda.ini only once they differ from the defaults; out-of-range
// re-reads are held to 0..99.
TEST_F(CdSecure, SettingsInTheDrivesSection) {
  const auto file = [this] {
    const std::vector<unsigned char> b = ReadBytes(Ini());
    return std::string(b.begin(), b.end());
  };
  Scan("");
  ASSERT_EQ(CR_SaveSettings(), 0);
  EXPECT_EQ(file().find("Secure"), std::string::npos) << file();
  DriveParams p;
  CR_GetDriveParams(&p);
  EXPECT_EQ(p.bSecureRead, 0);
  EXPECT_EQ(p.nSecureRereads, 8);
  p.bSecureRead = 1;
  p.nSecureRereads = 12;
  ASSERT_EQ(CR_SetCDROMParameters(&p), 0);
  ASSERT_EQ(CR_SaveSettings(), 0);
  EXPECT_NE(file().find("[SONIVAR_SECURE__________]"), std::string::npos) << file();
  EXPECT_NE(file().find("bSecureRead=1\nnSecureRereads=12\n"), std::string::npos) << file();
  CdaShutdown();
  ASSERT_EQ(CdaInitCDRom(), 0);
  CR_GetDriveParams(&p);
  EXPECT_EQ(p.bSecureRead, 1);
  EXPECT_EQ(p.nSecureRereads, 12);
  for (const auto& [value, want] : {std::pair{"500", 99}, {"-4", 0}}) {
    CdaShutdown();
    WriteBytes(Ini(), std::string("[CDROM_DEFAULTS]\nnSecureRereads=") + value + "\n");
    ASSERT_EQ(CdaInitCDRom(), 0);
    CR_GetDriveParams(&p);
    EXPECT_EQ(p.nSecureRereads, want) << value;
  }
}

}  // namespace
