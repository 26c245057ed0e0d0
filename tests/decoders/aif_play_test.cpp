// The WAV/AIFF play function on the common decode loop, end to end: from disk or the
// song memory through the output stage into the fake sound device or a file writer.
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "decoder_fixture.h"
#include "play_thread_fixture.h"
#include "decoders/aif_play.h"
#include "decoders/decoder_table.h"
#include "decoders/memfile.h"
#include "decoders/seek_requests.h"
#include "engine/song_types.h"
#include "output/file_output.h"
#include "output/output.h"
#include "output/output_fixture.h"
#include "platform/locks.h"

namespace {

std::vector<uint8_t> StereoBytes(const MediaFixture& f) {
  return StereoBytesOf(Expected16(f), f.channels == 1 ? 1 : 2);
}

class AifPlayTest : public PlayThreadTest {
 protected:
  void SetUp() override {
    PlayThreadTest::SetUp();
    g_aifseek = -1;
  }

  using PlayThreadTest::Play;
  using PlayThreadTest::Prepare;
  void Prepare(const MediaFixture& f, int fromfile) { Prepare(f.path(), fromfile); }
  void Play(const MediaFixture& f, int fromfile) { Play(f.path(), fromfile); }
  static void ExpectSlotsFree() {
    for (int h = 1; h < kMemFileSlots; ++h) EXPECT_EQ(MemFileSlotForTest(h).inuse.load(), 0) << h;
  }
};

// Every accepted WAV and AIFF form reaches the device exactly: 16-bit songs bit for bit,
// wider ones as their top 16 bits, 8-bit ones shifted up, mono doubled to stereo, the
// first two channels of six. From disk and from the song memory.
TEST_F(AifPlayTest, EveryAcceptedFormPlaysExactly) {
  int songs = 0;
  for (const MediaFixture& f : MediaFixtures()) {
    if (f.use != "play" || GetSongType(f.file.c_str()) < 5 || GetSongType(f.file.c_str()) > 7)
      continue;
    for (int fromfile : {1, 0}) {
      SCOPED_TRACE(f.file + (fromfile != 0 ? " from disk" : " from memory"));
      memory_.reset();
      FakeSoundDevice dev;
      dev.autocomplete = true;
      svSoundDeviceUse(&dev);
      Play(f, fromfile);
      svSndChannelCloseAtExit();
      svSoundDeviceUse(&dev_);
      std::vector<uint8_t> want = StereoBytes(f);
      EXPECT_TRUE(dev.stream() == want) << dev.stream().size() << " bytes, want " << want.size();
      if (f.frames > 0) {
        EXPECT_EQ(dev.rate(), f.rate);
      }
      EXPECT_EQ(g_state.position.load(), 0);
      EXPECT_EQ(g_markb.load(), f.frames * 1000 / f.rate);  // the default end mark
      ++songs;
    }
  }
  EXPECT_GE(songs, 20);
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
  ExpectSlotsFree();
}

// A song that cannot be played logs the open step's line and the play function's, opens
// no output and ends its thread; the next song plays.
TEST_F(AifPlayTest, ARefusedSongEndsAndTheNextOnePlays) {
  MediaFixture bad = Media("sine_f32_8000_2.wav");
  MediaFixture good = Media("sine_s16_44100_1.wav");
  for (int fromfile : {1, 0}) {
    SCOPED_TRACE(fromfile);
    svLogClear();
    memory_.reset();
    if (fromfile == 0) {
      memory_ = std::make_unique<SongMemory>();
      memory_->AddFile(bad.path());
      memory_->AddFile(good.path());
    }
    int opens = dev_.opens();
    Play(bad, fromfile);
    EXPECT_EQ(dev_.opens(), opens);
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                                 "AifOpenFile sf_open failed on '" + bad.path() + "'",
                                 "svPlayAif AifOpenFile failed on '" + bad.path() + "'"}));
    size_t before = dev_.stream().size();
    Play(good, fromfile);
    EXPECT_EQ(dev_.stream().size() - before, StereoBytes(good).size());
  }
  ExpectSlotsFree();
}

TEST_F(AifPlayTest, AnOutputThatDoesNotOpenEndsTheSong) {
  dev_.failopen = 5;
  MediaFixture f = Media("sine_s16_44100_1.wav");
  Play(f, 0);
  std::vector<std::string> log = LogMessages();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "svPlayAif svOutputOpen failed");
  EXPECT_TRUE(dev_.stream().empty());
  ExpectSlotsFree();
}

// A minute-long song held at a full block pool: a seek to 30000 ms lands on the middle
// frame, a second request while the first is pending is ignored, and the rest of the
// song follows the frames played before the seek without anything in between.
TEST_F(AifPlayTest, SeekWhilePlayingLandsOnTheMiddleFrame) {
  dev_.autocomplete = false;
  MediaFixture f = Media("noise60_u8_8000_1.wav");
  ASSERT_EQ(f.frames, 480000);
  EXPECT_EQ(AifSeekRequest(1000), 1000);  // nothing open yet: not stored
  EXPECT_EQ(g_aifseek.load(), -1);
  Prepare(f, 0);
  Start();
  ASSERT_TRUE(WaitUntil([&] { return dev_.queued() >= 7; }));  // the pool is full
  EXPECT_EQ(g_state.duration.load(), 60000);
  EXPECT_EQ(AifSeekRequest(-5), -5);
  EXPECT_EQ(AifSeekRequest(30000), 30000);
  EXPECT_EQ(AifSeekRequest(1000), 30000);  // pending: ignored
  EXPECT_EQ(g_aifseek.load(), 30000);
  ASSERT_TRUE(WaitUntil([&] { return dev_.CompleteOne() ? false : PlayThreadEnded() && dev_.queued() == 0; }));
  svThreadJoin();
  EXPECT_EQ(g_aifseek.load(), -1);

  std::vector<uint8_t> want = StereoBytes(f);
  const size_t frame = 4;  // stereo bytes
  std::vector<uint8_t> tail(want.begin() + static_cast<long>(240000 * frame), want.end());
  ExpectSeekSplicedAtPass(dev_.stream(), want, tail, 6912 * frame);
}

// A stop while a seek is pending: the loop leaves at the stop check before carrying the
// seek out, and the slot is cleared on the way out.
TEST_F(AifPlayTest, StopWithASeekPendingClearsTheRequest) {
  dev_.autocomplete = false;
  Prepare(Media("noise60_u8_8000_1.wav"), 1);
  Start();
  ASSERT_TRUE(WaitUntil([&] { return dev_.queued() >= 7; }));
  EXPECT_EQ(AifSeekRequest(45000), 45000);
  g_state.stop.fetch_or(kStopRequested);
  ASSERT_TRUE(WaitUntil([&] { return dev_.CompleteOne() ? false : PlayThreadEnded(); }));
  svThreadJoin();
  EXPECT_EQ(g_aifseek.load(), -1);
  EXPECT_EQ(g_state.position.load(), 0);
  EXPECT_LT(dev_.stream().size(), 480000u * 4 / 2);
}

// Repeat on: the song starts again from the start mark without the output being reopened
// and without a gap; the play thread runs until it is stopped.
TEST_F(AifPlayTest, RepeatJumpsToTheStartMarkWithoutAGap) {
  MediaFixture f = Media("sine_u8_8000_1.wav");  // 4000 frames, 500 ms
  std::vector<uint8_t> song = StereoBytes(f);
  for (int32_t marka : {0, 250}) {
    SCOPED_TRACE(marka);
    FakeSoundDevice dev;
    dev.autocomplete = true;
    svSoundDeviceUse(&dev);
    g_abloop = 1;
    g_marka = marka;
    Prepare(f, 1);
    Start();
    ASSERT_TRUE(WaitUntil([&] { return dev.stream().size() > 4 * song.size(); }));
    g_state.stop.fetch_or(kStopRequested);
    svThreadJoin();
    svOutputClose(0);
    svSndChannelCloseAtExit();
    svSoundDeviceUse(&dev_);

    EXPECT_EQ(dev.opens(), 1);
    std::vector<uint8_t> got = dev.stream();
    // The whole song once, then from frame 4000 * marka / 500 to the end, again and again.
    size_t from = static_cast<size_t>(4000 * marka / 500) * 4;
    std::vector<uint8_t> want(song);
    while (want.size() < got.size()) want.insert(want.end(), song.begin() + static_cast<long>(from), song.end());
    want.resize(got.size());
    EXPECT_TRUE(got == want);
  }
}

// An empty data chunk plays as an empty song, also with Repeat on: nothing is divided by
// a zero duration and the song ends instead of jumping back for ever.
TEST_F(AifPlayTest, AnEmptySongEndsAlsoWithRepeat) {
  for (int repeat : {0, 1}) {
    SCOPED_TRACE(repeat);
    g_abloop = repeat;
    g_aifseek = -1;
    Prepare(Media("empty_s16_8000_2.wav"), 0);
    Start();
    ASSERT_TRUE(WaitUntil(PlayThreadEnded)) << "the song jumps back for ever";
    svThreadJoin();
    svOutputClose(0);
    EXPECT_EQ(g_state.duration.load(), 0);
    EXPECT_EQ(g_state.position.load(), 0);
  }
  EXPECT_TRUE(dev_.stream().empty());
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

TEST_F(AifPlayTest, AFixedEndMarkIsKept) {
  g_markbon = 1;
  g_markb = 123;
  Play(Media("sine_s16_44100_1.wav"), 1);
  EXPECT_EQ(g_markb.load(), 123);
}

// The same song into each file writer: WAV, AIFF and FLAC hold exactly its samples, the
// Ogg Vorbis file its length.
TEST_F(AifPlayTest, PlaysIntoEachFileWriter) {
  MediaFixture f = Media("sine_s16_44100_2.wav");
  std::vector<int16_t> want = Expected16(f);
  g_sets.outputs[2].param1 = 8;  // the Ogg slot: 128 kbit/s (the neutral 32 kbit/s is refused)
  struct Case {
    int type;
    const char* name;
    bool exact;
  };
  for (const Case& c : {Case{kOutputWav, "out.wav", true}, Case{kOutputAif, "out.aif", true},
                        Case{kOutputFlac, "out.flac", true}, Case{kOutputOgg, "out.ogg", false}}) {
    SCOPED_TRACE(c.name);
    g_sets.output = c.type;
    g_outputfilename = home_ / c.name;
    Play(f, 0);
    EXPECT_FALSE(svOutputFileIsOpen());
    SF_INFO info{};
    SNDFILE* sf = sf_open(g_outputfilename.c_str(), SFM_READ, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 44100);
    std::vector<int16_t> got(static_cast<size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_short(sf, got.data(), info.frames), info.frames);
    sf_close(sf);
    if (c.exact) {
      EXPECT_TRUE(got == want);
    }
  }
  EXPECT_EQ(dev_.opens(), 0);
}

}  // namespace
