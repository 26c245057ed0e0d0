// CD tracks played on the play thread from a simulated drive into the fake sound device:
// the start mute, the whole track, a seek by LBA, Repeat without a new output, refusals.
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
    // Track 1 at 0, 2 at 13000 (lbastart 12975), 3 at 18000 (10 s to the lead-out).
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
  // What the drive sends for sectors from..to-1 with the track's start mute.
  static std::vector<uint8_t> MutedTrack(int32_t from, int32_t to) {
    std::vector<uint8_t> v = SimSectors(from, to - from);
    std::fill(v.begin(), v.begin() + kCdaStartMuteBytes, 0);
    return v;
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

TEST_F(CdaPlay, TrackPlaysWholeWithItsStartSilent) {
  EXPECT_EQ(GetSongType("D:/Track03.cda"), kSongTypeCda);
  std::vector<uint8_t> got = PlayIntoNewDevice("D:/Track03.cda", 1);
  EXPECT_EQ(got, MutedTrack(18000, 18750));
  EXPECT_EQ(g_markb.load(), 10000);  // the end mark: the track's 10 s
  std::vector<int32_t> lbas = ReadLbas();
  ASSERT_EQ(lbas.size(), 75u);  // one read of 10 sectors per pass
  for (size_t i = 0; i < lbas.size(); ++i) EXPECT_EQ(lbas[i], 18000 + 10 * static_cast<int32_t>(i));
  EXPECT_EQ(g_state.position.load(), 0);
}

TEST_F(CdaPlay, SeekByLbaIsNotMuted) {
  StartHeld("D:/Track02.cda", 1);
  EXPECT_EQ(g_state.duration.load(), 66000);
  EXPECT_EQ(DecoderForType(kSongTypeCda).seekrequest(g_state, 60000), 60000);
  DrainUntilEnded();
  const std::vector<int32_t> lbas = ReadLbas();
  auto at = std::find(lbas.begin(), lbas.end(), 17475);
  ASSERT_NE(at, lbas.end());
  EXPECT_EQ(lbas.back(), 17915);
  const std::vector<uint8_t> tail = SimSectors(17475, 17925 - 17475);
  const std::vector<uint8_t> got = dev_.stream();
  ASSERT_GT(got.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), got.end() - static_cast<long>(tail.size())));
}

TEST_F(CdaPlay, RepeatRestartsWithoutANewOutput) {
  const std::vector<uint8_t> pass = MutedTrack(18000, 18750);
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
    svLogClear();
    const int opens = dev_.opens();
    Play(c.path, 1);
    EXPECT_EQ(dev_.opens(), opens) << c.path;
    EXPECT_EQ(LogMessages(), c.log) << c.path;
    EXPECT_EQ(g_cdactive, 0);
  }
}

}  // namespace
