// MP3 songs with the encoder's tag frame (delay and padding) play and convert exactly
// their source's samples: the count of the source, at its places, also after a seek or
// a start mark, and two halves of one signal follow each other without a gap. A song
// without a tag frame plays every frame's samples, as it always did.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "decoders/media_info.h"
#include "decoders/mp3_play.h"
#include "decoders/mp3_scan.h"
#include "output/output_stage.h"
#include "play_thread_fixture.h"
#include "support/neutral_playback.h"
#include "support/wav_sound.h"

namespace {

// Interleaved 16-bit samples of bytes.
std::vector<int16_t> Samples16(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// The stereo samples (mono written twice) of fixture f's reference.
std::vector<int16_t> StereoOf(const MediaFixture& f) {
  return Samples16(StereoBytesOf(Expected16(f), f.channels));
}

// Signal power of want[from, to) (stereo frames) against the power of its difference to
// got shifted by offset frames, in dB.
double SnrAt(const std::vector<int16_t>& got, const std::vector<int16_t>& want, long offset,
             long from, long to) {
  double sig = 0, err = 0;
  for (long i = std::max(from, 0L) * 2; i < to * 2 && i < static_cast<long>(want.size()); ++i) {
    const long j = i + offset * 2;
    const double g = j >= 0 && j < static_cast<long>(got.size()) ? got[static_cast<size_t>(j)] : 0.0;
    sig += static_cast<double>(want[static_cast<size_t>(i)]) * want[static_cast<size_t>(i)];
    err += (g - want[static_cast<size_t>(i)]) * (g - want[static_cast<size_t>(i)]);
  }
  return err == 0 ? 200.0 : 10.0 * std::log10(sig / err);
}

// The offset within +-range frames at which got matches want[from, to) best.
long NearestMatch(const std::vector<int16_t>& got, const std::vector<int16_t>& want, long range,
                  long from, long to) {
  long best = -range;
  double bestsnr = -1e9;
  for (long d = -range; d <= range; ++d) {
    const double snr = SnrAt(got, want, d, from, to);
    if (snr > bestsnr) {
      bestsnr = snr;
      best = d;
    }
  }
  return best;
}

// The largest difference of got[i] and want[i + at * 2] over all of got.
int MaxDiffFrom(const std::vector<int16_t>& got, const std::vector<int16_t>& want, size_t at) {
  int maxdiff = 0;
  for (size_t i = 0; i < got.size() && at * 2 + i < want.size(); ++i)
    maxdiff = std::max(maxdiff, std::abs(got[i] - want[at * 2 + i]));
  return maxdiff;
}

class Mp3GaplessTest : public PlayThreadTest {
 protected:
  void SetUp() override {
    PlayThreadTest::SetUp();
    SetNeutralPlayback(&g_sets);
    g_sets.limitermode = 0;
    g_sets.limiterlevel = 32;
    g_state.seek = -1;
  }
  // Plays path from disk into a device of its own: its stereo samples.
  std::vector<int16_t> PlayAll(const std::string& path) {
    memory_.reset();
    return Samples16(PlayIntoNewDevice(path, 1));
  }
  // Converts the fixture to a WAV file on a session and file stage of its own, as a
  // conversion does: the file's stereo samples; the session's length in *duration.
  std::vector<int16_t> Convert(const MediaFixture& f, int fromfile, int32_t* duration) {
    DecodeSession s;
    std::vector<unsigned char> bytes;
    ReadySession(s, f.path(), fromfile, bytes);
    OutputStage stage(OutputTarget::File(kOutputWav, home_ / (f.file + ".wav")), StageOwnerWords{});
    EXPECT_EQ(stage.SetUp(), 0);
    s.output = &stage;
    svPlayMp3(s);
    stage.Close(1);
    std::string failed;
    EXPECT_EQ(stage.TakeFileFailure(&failed), 0) << failed;
    std::vector<uint8_t> wav = ReadBytes(stage.OutputFile());
    stage.TearDown();
    *duration = s.duration.load();
    return Samples16(WavSound(wav, f.rate));
  }
};

// A converted song with a tag frame holds its source's samples: as many (as lame's own
// decoder gives them), at their places (the source matches best at offset 0, closely,
// and lame's decode still more so), for CBR ("Info") and VBR ("Xing") songs, MPEG-1 and
// MPEG-2 (576 samples a frame), from disk and from memory.
TEST_F(Mp3GaplessTest, ATaggedSongConvertsToItsSourceSamples) {
  const struct Case {
    const char* song;
    const char* source;
  } cases[] = {
      {"gapless_32000_2.mp3", "gapless_s16_32000_2.wav"},
      {"gaplessvbr_32000_2.mp3", "gapless_s16_32000_2.wav"},
      {"gapless_22050_1.mp3", "gapless_s16_22050_1.wav"},
  };
  for (const Case& c : cases) {
    const MediaFixture f = Media(c.song);
    const MediaFixture src = Media(c.source);
    const std::vector<int16_t> source = StereoOf(src);
    const std::vector<int16_t> lame = StereoOf(f);
    ASSERT_EQ(f.frames, src.frames) << "lame's decode is the source's length";
    for (int fromfile : {1, 0}) {
      SCOPED_TRACE(f.file + (fromfile != 0 ? " from disk" : " from memory"));
      int32_t duration = 0;
      const std::vector<int16_t> got = Convert(f, fromfile, &duration);
      EXPECT_EQ(static_cast<int64_t>(got.size() / 2), src.frames);
      EXPECT_EQ(duration, src.frames * 1000 / src.rate);
      const long n = static_cast<long>(src.frames);
      EXPECT_EQ(NearestMatch(got, source, 40, 0, n), 0);
      EXPECT_EQ(NearestMatch(got, source, 40, n - 4000, n), 0) << "the end";
      EXPECT_GT(SnrAt(got, source, 0, 0, n), 15.0);
      EXPECT_GT(SnrAt(got, lame, 0, 0, n), 60.0);
      EXPECT_LE(MaxDiffFrom(got, lame, 0), 12);
    }
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// A signal cut at sample 130001 into two songs, each encoded with its tag frame, played
// one after the other is the signal again: its length, no frame more, and around the cut
// the source's samples at their places.
TEST_F(Mp3GaplessTest, TheHalvesOfACutSignalFollowEachOtherWithoutAGap) {
  const MediaFixture src = Media("gapless_s16_32000_2.wav");
  const std::vector<int16_t> source = StereoOf(src);
  std::vector<int16_t> joined = PlayAll(Media("gapless1_32000_2.mp3").path());
  EXPECT_EQ(joined.size() / 2, 130001u);
  const std::vector<int16_t> second = PlayAll(Media("gapless2_32000_2.mp3").path());
  joined.insert(joined.end(), second.begin(), second.end());
  EXPECT_EQ(static_cast<int64_t>(joined.size() / 2), src.frames);
  const long cut = 130001;
  EXPECT_EQ(NearestMatch(joined, source, 40, cut - 2000, cut), 0);
  EXPECT_EQ(NearestMatch(joined, source, 40, cut, cut + 2000), 0);
  EXPECT_GT(SnrAt(joined, source, 0, cut - 3000, cut + 3000), 15.0);

  // The second song appended to the first in one file: its tag frame starts its own
  // stretch, and the file plays as the two songs one after the other.
  std::vector<unsigned char> both = ReadBytes(Media("gapless1_32000_2.mp3").path());
  const std::vector<unsigned char> tail = ReadBytes(Media("gapless2_32000_2.mp3").path());
  both.insert(both.end(), tail.begin(), tail.end());
  const std::vector<int16_t> appended = Samples16(PlayBytes("appended.mp3", both));
  EXPECT_EQ(static_cast<int64_t>(appended.size() / 2), src.frames);
  EXPECT_EQ(NearestMatch(appended, source, 40, cut, cut + 2000), 0);
  EXPECT_LE(MaxDiffFrom(appended, joined, 0), 12);
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// Without a tag frame the song plays every frame's samples: 1152 a frame (as many
// frames as the same encoding with a tag frame counts in it), the source behind the
// encoder's delay (576) and libmad's (529), its length from the bit rate. The scan
// finds the gapless data of the tagged songs only.
TEST_F(Mp3GaplessTest, ASongWithoutATagFramePlaysEveryFrame) {
  const MediaFixture src = Media("gapless_s16_32000_2.wav");
  int64_t frames = 0;
  for (const char* file : {"notag_32000_2.mp3", "gapless_32000_2.mp3", "gaplessvbr_32000_2.mp3"}) {
    SCOPED_TRACE(file);
    SvFile in = svCreateFile(Media(file).path().c_str(), 1, {});
    ASSERT_TRUE(in);
    struct mad_header header;
    mad_header_init(&header);
    XingHeader xing;
    EXPECT_EQ(madscanheader(in, &header, &xing, file), 0);
    svCloseFile(in);
    const bool tagged = std::string(file) != "notag_32000_2.mp3";
    EXPECT_EQ(xing.lame.found, tagged);
    if (tagged) {
      EXPECT_EQ(xing.lame.delay, 576u);
      EXPECT_EQ(int64_t{xing.lame.frames} * 1152 - xing.lame.delay - xing.lame.padding, src.frames);
      if (frames == 0) frames = xing.lame.frames;
    }
  }

  const std::vector<int16_t> source = StereoOf(src);
  const std::vector<int16_t> got = PlayAll(Media("notag_32000_2.mp3").path());
  EXPECT_EQ(static_cast<int64_t>(got.size() / 2), frames * 1152);
  std::vector<int16_t> behind(got.begin() + 2 * 1105, got.end());
  EXPECT_EQ(NearestMatch(behind, source, 40, 0, static_cast<long>(src.frames)), 0);
  EXPECT_NEAR(g_state.duration.load(), frames * 1152 * 1000 / 32000, 30);
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// The song information gives the length the song plays: with a tag frame its original
// samples' (6 s), without one the frames' by the bit rate.
TEST_F(Mp3GaplessTest, TheInformationGivesTheLengthTheSongPlays) {
  const struct Case {
    const char* file;
    int32_t duration;
  } cases[] = {
      {"gapless_32000_2.mp3", 6000},
      {"gaplessvbr_32000_2.mp3", 6000},
      {"gapless_22050_1.mp3", 6000},
      {"notag_32000_2.mp3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const MediaFixture f = Media(c.file);
    PlayAll(f.path());
    const int32_t played = g_state.duration.load();
    if (c.duration != 0) {
      EXPECT_EQ(played, c.duration);
    }
    InfoSong song;
    std::vector<unsigned char> bytes;
    ReadySession(song.rec, f.path(), 1, bytes);
    song.filesize = static_cast<int64_t>(ReadBytes(f.path()).size());
    EXPECT_EQ(DumpInfoMp3(song, [](const std::string&) {}), 0);
    EXPECT_EQ(song.rec.duration.load(), played);
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// A start mark, a Repeat jump back to it and seeks while the song plays (back into
// frames already played, and ahead past frames not read yet) land on the original
// sample of their time: from there on the song is the whole play's samples (within the
// dither), to its end.
TEST_F(Mp3GaplessTest, SeeksLandOnTheOriginalSample) {
  const std::string path = Media("gapless_32000_2.mp3").path();
  const std::vector<int16_t> full = PlayAll(path);
  ASSERT_EQ(full.size() / 2, 192000u);
  auto expect_from = [&](const std::vector<int16_t>& got, int32_t ms) {
    const size_t at = static_cast<size_t>(ms) * 32000 / 1000;
    EXPECT_LE(MaxDiffFrom(got, full, at), 8) << "from " << ms << " ms";
  };
  for (int32_t mark : {0, 10, 1500, 4000}) {
    SCOPED_TRACE(::testing::Message() << "start mark " << mark);
    g_marka = mark;
    const std::vector<int16_t> got = PlayAll(path);
    EXPECT_EQ(got.size() / 2, 192000u - static_cast<size_t>(mark) * 32);
    expect_from(got, mark);
  }
  {
    SCOPED_TRACE("Repeat");
    const size_t pass = (192000 - 3000 * 32) * 4;
    const std::vector<int16_t> got = Samples16(PlayRepeating(path, 3000, pass * 2 + 4000));
    ASSERT_GT(got.size() * 2, pass * 2);
    expect_from(std::vector<int16_t>(got.begin(), got.begin() + pass / 2), 3000);
    expect_from(std::vector<int16_t>(got.begin() + pass / 2, got.end()), 3000);
  }
  for (int32_t ms : {250, 4500}) {
    SCOPED_TRACE(::testing::Message() << "seek to " << ms << " while playing");
    ResetMarksForOnePlay();
    memory_.reset();
    const size_t before = dev_.stream().size();
    StartHeld(path, 1);
    EXPECT_EQ(Mp3SeekRequest(g_state, ms), ms);
    DrainUntilEnded();
    svOutputClose(0);
    const std::vector<uint8_t> stream = dev_.stream();
    const std::vector<int16_t> got =
        Samples16(std::vector<uint8_t>(stream.begin() + static_cast<long>(before), stream.end()));
    size_t head = 0;
    while (head * 2 + 1 < got.size() && std::abs(got[head * 2] - full[head * 2]) < 64) ++head;
    ASSERT_GT(head, static_cast<size_t>(ms == 250 ? 8000 : 1000)) << "the seek came after these";
    const std::vector<int16_t> tail(got.begin() + static_cast<long>(head) * 2, got.end());
    EXPECT_EQ(tail.size() / 2, 192000u - static_cast<size_t>(ms) * 32);
    expect_from(tail, ms);
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

}  // namespace
