// CD tracks played on the play thread from a simulated drive into the fake sound device:
// the whole track and nothing else, seeks to the exact sector, Repeat without a new
// output, refusals.
#include <gtest/gtest.h>

#include "decoders/cda_play.h"
#include "cd_fixture.h"
#include "decoders/play_thread_fixture.h"
#include "core/song_types.h"

namespace {

class CdaPlay : public PlayThreadTest {
 protected:
  void SetUp() override {
    PlayThreadTest::SetUp();
    saved_ = g_settingsdir;
    g_settingsdir = home_.path();
    // Track 1 at 0, 2 at 13000 (5000 sectors), 3 at 18000 (10 s to the lead-out).
    SimDrive d = SimDisc("PLAYER", {0, 13000, 18000}, 18750);
    sim_.drives = {d};
    UseScsiTransport(&sim_);
  }
  void TearDown() override {
    PlayThreadTest::TearDown();
    CdaShutdown();
    UseScsiTransport(nullptr);
    CdaForgetDrives();
    g_settingsdir = saved_;
  }
  std::vector<int32_t> ReadLbas() const {
    std::vector<int32_t> out;
    for (const SimCommand& c : sim_.log)
      if (c.cdb[0] == 0xBE) out.push_back(static_cast<int32_t>((c.cdb[2] << 24) | (c.cdb[3] << 16) | (c.cdb[4] << 8) | c.cdb[5]));
    return out;
  }

  SimTransport sim_;
  std::string saved_;
};

TEST_F(CdaPlay, TrackPlaysExactlyItsSectors) {
  EXPECT_EQ(GetSongType("D:/Track03.cda"), kSongTypeCda);
  std::vector<uint8_t> got = PlayIntoNewDevice("D:/Track03.cda", 1);
  EXPECT_TRUE(got == SimSectors(18000, 750)) << got.size() << " bytes";
  EXPECT_EQ(g_markb.load(), 10000);  // the end mark: the track's 10 s
  std::vector<int32_t> lbas = ReadLbas();
  ASSERT_EQ(lbas.size(), 75u);  // one read of 10 sectors per pass
  for (size_t i = 0; i < lbas.size(); ++i) EXPECT_EQ(lbas[i], 18000 + 10 * static_cast<int32_t>(i));
  EXPECT_EQ(g_state.position.load(), 0);
}

// A seek to ms lands on the sector nearest to it and plays from there to the track's
// last sector, none of the next track's; near the disc's end no read passes the lead-out.
TEST_F(CdaPlay, SeekLandsOnTheExactSector) {
  struct Case {
    const char* path;
    int32_t duration;  // 5000 sectors: 66666.7 ms; 750: 10 s
    int32_t ms;
    int32_t lba, end;  // the sector it lands on, the track's end
  };
  const Case cases[] = {
      {"D:/Track02.cda", 66667, 60000, 17500, 18000},
      {"D:/Track02.cda", 66667, 60007, 17501, 18000},  // 4500.5 sectors: the nearer is 4501
      {"D:/Track02.cda", 66667, 66653, 17999, 18000},  // the last sector alone
      {"D:/Track03.cda", 10000, 9933, 18745, 18750},   // 5 sectors before the lead-out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.ms));
    sim_.log.clear();
    svLogClear();
    const size_t before = dev_.stream().size();
    StartHeld(c.path, 1);
    EXPECT_EQ(g_state.duration.load(), c.duration);
    EXPECT_EQ(DecoderForType(kSongTypeCda).seekrequest(g_state, c.ms), c.ms);
    DrainUntilEnded();
    const std::vector<int32_t> lbas = ReadLbas();
    ASSERT_FALSE(lbas.empty());
    EXPECT_LE(lbas.back() + 10, 18750);
    const std::vector<uint8_t> tail = SimSectors(c.lba, c.end - c.lba);
    const std::vector<uint8_t> got = dev_.stream();
    ASSERT_GT(got.size() - before, tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), got.end() - static_cast<long>(tail.size())));
    // What came before the seek is the track's start, whole sectors of it.
    const size_t head = got.size() - before - tail.size();
    EXPECT_EQ(head % 2352, 0u);
    const int32_t start = c.end == 18000 ? 13000 : 18000;
    const std::vector<uint8_t> first = SimSectors(start, static_cast<int32_t>(head / 2352));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), got.begin() + static_cast<long>(before)));
    EXPECT_TRUE(LogMessages().empty());
    // The position shown is a sector's start: a seek to it goes to that very sector.
    for (int32_t p : positions_) EXPECT_EQ(CdSectorsToMs(CdMsToSectors(p)), p);
  }
}

TEST_F(CdaPlay, RepeatRestartsWithoutANewOutput) {
  const std::vector<uint8_t> pass = SimSectors(18000, 750);
  std::vector<uint8_t> got = PlayRepeating("D:/Track03.cda", 0, 2 * pass.size() + 1);
  ASSERT_GT(got.size(), 2 * pass.size());
  EXPECT_TRUE(std::equal(pass.begin(), pass.end(), got.begin()));
  EXPECT_TRUE(std::equal(pass.begin(), pass.end(), got.begin() + static_cast<long>(pass.size())));
}

TEST_F(CdaPlay, RefusedTracks) {
  struct Case {
    const char* path;
    std::vector<std::string> log;
  };
  // Track 0, a track past the last, a name without a number (taken as 0) and a letter with no
  // drive; the lines run from the innermost failure outwards.
  const std::vector<Case> cases = {
      {"D:/Track00.cda",
       {"CdaDoOpen bad track num 0 'ack00' 'D:/Track00.cda'", "CdaOpenFile CdaDoOpen failed on 'D:/Track00.cda'",
        "svPlayCda CdaOpenFile failed on 'D:/Track00.cda'"}},
      {"D:/Track04.cda",
       {"CdaDoOpen bad track num 4 'ack04' 'D:/Track04.cda'", "CdaOpenFile CdaDoOpen failed on 'D:/Track04.cda'",
        "svPlayCda CdaOpenFile failed on 'D:/Track04.cda'"}},
      {"D:.cda",
       {"CdaDoOpen bad track num 0 '' 'D:.cda'", "CdaOpenFile CdaDoOpen failed on 'D:.cda'",
        "svPlayCda CdaOpenFile failed on 'D:.cda'"}},
      {"E:/Track01.cda",
       {"CdaSetActiveDriveLetter 'E:' not found", "CdaDoOpen CdaSetActiveDriveLetter failed 'E:/Track01.cda'",
        "CdaOpenFile CdaDoOpen failed on 'E:/Track01.cda'", "svPlayCda CdaOpenFile failed on 'E:/Track01.cda'"}},
  };
  CdaInitCDRom();  // the first scan switches the engine to the pass-through layer
  for (const Case& c : cases) {
    // Clearing here also drops what the scan above logged, so each case compares only its own
    // lines.
    svLogClear();
    const int opens = dev_.opens();
    Play(c.path, 1);
    EXPECT_EQ(dev_.opens(), opens) << c.path;
    EXPECT_EQ(LogMessages(), c.log) << c.path;
    EXPECT_EQ(g_cdactive, 0);
  }
}

}  // namespace
