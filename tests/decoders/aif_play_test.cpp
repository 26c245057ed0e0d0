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
#include "core/song_types.h"
#include "output/file_output.h"
#include "output/output.h"
#include "output/output_fixture.h"
#include "platform/locks.h"

namespace {

std::vector<uint8_t> StereoBytes(const MediaFixture& f) {
  return StereoBytesOf(Expected16(f), f.channels == 1 ? 1 : 2);
}

class AifPlayTest : public SessionSeekPlayTest {
 protected:
  using PlayThreadTest::Play;
  using PlayThreadTest::Prepare;
  void Prepare(const MediaFixture& f, int fromfile) { Prepare(f.path(), fromfile); }
  void Play(const MediaFixture& f, int fromfile) { Play(f.path(), fromfile); }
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
      int rate = 0;
      std::vector<uint8_t> got = PlayIntoNewDevice(f.path(), fromfile, &rate);
      std::vector<uint8_t> want = StereoBytes(f);
      EXPECT_TRUE(got == want) << got.size() << " bytes, want " << want.size();
      if (f.frames > 0) {
        EXPECT_EQ(rate, f.rate);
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
  const std::vector<std::string> log = {"AifOpenFile sf_open failed on '" + bad.path() + "'",
                                        "svPlayAif AifOpenFile failed on '" + bad.path() + "'"};
  ExpectRefusedThenNextPlays({{bad.path(), 1, log}, {bad.path(), 0, log}}, good.path(),
                             StereoBytes(good).size(), Slot);
}

// A minute-long song held at a full block pool: a seek to 30000 ms lands on the middle
// frame, a second request while the first is pending is ignored, and the rest of the
// song follows the frames played before the seek without anything in between.
TEST_F(AifPlayTest, SeekWhilePlayingLandsOnTheMiddleFrame) {
  MediaFixture f = Media("noise60_u8_8000_1.wav");
  ASSERT_EQ(f.frames, 480000);
  EXPECT_EQ(AifSeekRequest(g_state, 1000), 1000);  // nothing open yet: not stored
  EXPECT_EQ(g_state.seek.load(), -1);
  StartHeld(f.path(), 0);
  EXPECT_EQ(g_state.duration.load(), 60000);
  EXPECT_EQ(AifSeekRequest(g_state, -5), -5);
  EXPECT_EQ(AifSeekRequest(g_state, 30000), 30000);
  EXPECT_EQ(AifSeekRequest(g_state, 1000), 30000);  // pending: ignored
  EXPECT_EQ(g_state.seek.load(), 30000);
  DrainUntilEnded();
  EXPECT_EQ(g_state.seek.load(), -1);

  std::vector<uint8_t> want = StereoBytes(f);
  const size_t frame = 4;  // stereo bytes
  std::vector<uint8_t> tail(want.begin() + static_cast<long>(240000 * frame), want.end());
  ExpectSeekSplicedAtPass(dev_.stream(), want, tail, 6912 * frame);
}

// Repeat on: the song starts again from the start mark without the output being reopened
// and without a gap; the play thread runs until it is stopped.
TEST_F(AifPlayTest, RepeatJumpsToTheStartMarkWithoutAGap) {
  MediaFixture f = Media("sine_u8_8000_1.wav");  // 4000 frames, 500 ms
  std::vector<uint8_t> song = StereoBytes(f);
  for (int32_t marka : {0, 250}) {
    SCOPED_TRACE(marka);
    std::vector<uint8_t> got = PlayRepeating(f.path(), marka, 4 * song.size());
    ASSERT_GT(got.size(), 4 * song.size()) << "the song did not jump back";
    // The whole song once, then from frame 4000 * marka / 500 to the end, again and again.
    size_t from = static_cast<size_t>(4000 * marka / 500) * 4;
    std::vector<uint8_t> again(song.begin() + static_cast<long>(from), song.end());
    EXPECT_TRUE(got == RepeatedStream(song, again, got.size()));
  }
}

// An empty data chunk plays as an empty song, also with Repeat on: nothing is divided by
// a zero duration and the song ends instead of jumping back for ever.
TEST_F(AifPlayTest, AnEmptySongEndsAlsoWithRepeat) {
  for (int repeat : {0, 1}) {
    SCOPED_TRACE(repeat);
    g_abloop = repeat;
    g_state.seek = -1;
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
    PlayerOutput().SetOutputFile(home_ / c.name);
    Play(f, 0);
    EXPECT_FALSE(svOutputFileIsOpen());
    SF_INFO info{};
    SNDFILE* sf = sf_open(PlayerOutput().OutputFile().c_str(), SFM_READ, &info);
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
