// The MP4 play function on the common decode loop, end to end: from disk or the song
// memory through the output stage into the fake sound device. libfaad2 decodes for the
// player and for faad alike, so the samples must equal faad's exactly; the player ends
// each sample where the container's duration says, faad plays every frame whole.
// Fragmented songs, and songs whose edit list cuts a priming and an end, at the end.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "decoders/mp4_play.h"
#include "play_thread_fixture.h"

namespace {

constexpr size_t kFrameBytes = 4096;  // one AAC frame of 1024 stereo samples

// faad's stream of f as the device carries it (libfaad2 gives mono as two channels).
std::vector<uint8_t> FaadBytes(const MediaFixture& f) { return StereoBytesOf(Expected16(f), 2); }

// The player's stream: faad's cut to the container's length (sample 0 gives nothing,
// the others their duration), given as frames of sound.
std::vector<uint8_t> DeviceBytes(const MediaFixture& f, size_t frames) {
  std::vector<uint8_t> all = FaadBytes(f);
  EXPECT_GE(all.size(), frames * 4);
  all.resize(std::min(all.size(), frames * 4));
  return all;
}

size_t FindBox(const std::vector<unsigned char>& b, const char* type, size_t from = 0) {
  for (size_t i = from + 4; i + 4 <= b.size(); ++i)
    if (std::memcmp(b.data() + i, type, 4) == 0) return i - 4;
  return std::string::npos;
}

void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// The container's length of the songs made from 44100 (or 24000) frames of sound.
int32_t Mp4Ms(int64_t samples, int32_t rate) {
  return static_cast<int32_t>(std::trunc(samples * 1023.0 / rate * 1000.0));
}

using Mp4PlayTest = SeekSlotPlayTest<g_state.seek>;

// Stereo, mono, 5.1 mixed down and the AAC track of a file whose first track is MP3
// reach the device as faad decodes them, cut to the song's own length (the last sample
// holds only the end of the sound), at the AAC track's rate. From disk and from memory.
TEST_F(Mp4PlayTest, PlaysWhatFaadDecodesCutToTheContainersLength) {
  struct Case {
    const char* file;
    size_t frames;    // of sound in the song
    int64_t samples;  // in its track
  };
  for (const Case& c : {Case{"sine_44100_2.m4a", 44100, 45}, Case{"tagged_44100_1.m4a", 22050, 23},
                        Case{"tones_48000_6.mp4", 24000, 25}, Case{"twotrack_44100_2.mp4", 44100, 45}}) {
    MediaFixture f = Media(c.file);
    ExpectPlaysFromDiskAndMemory(f, DeviceBytes(f, c.frames), [&] {
      EXPECT_EQ(g_markb.load(), Mp4Ms(c.samples, f.rate));
      EXPECT_EQ(g_state.seek.load(), -1);
    });
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
  ExpectSlotsFree();
}

// A track whose time scale is not the decoder's rate plays every frame whole, without a
// warning; container durations that disagree with the decoder in the first half of the
// song are dropped for the decoder's counts, with one warning.
TEST_F(Mp4PlayTest, TheFrameDurationRule) {
  MediaFixture f = Media("sine_44100_2.m4a");
  const std::vector<unsigned char> good = ReadBytes(f.path());
  std::vector<unsigned char> scale = good;
  size_t mdhd = FindBox(scale, "mdhd");
  ASSERT_NE(mdhd, std::string::npos);
  ASSERT_EQ(scale[mdhd + 8], 0);  // version 0: the time scale at +20
  Put32(scale, mdhd + 20, 48000);
  EXPECT_TRUE(PlayBytes("scale.m4a", scale) == FaadBytes(f));
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});

  std::vector<unsigned char> wrong = good;
  size_t stts = FindBox(wrong, "stts");
  ASSERT_NE(stts, std::string::npos);
  Put32(wrong, stts + 20, 1000);  // the first run's duration
  const std::string path = home_ / "wrong.m4a";
  std::vector<uint8_t> got = PlayBytes("wrong.m4a", wrong);
  std::vector<uint8_t> all = FaadBytes(f);
  // Sample 1 plays its 1000 samples; from sample 2 on every frame plays whole.
  std::vector<uint8_t> want(all.begin(), all.begin() + 4000);
  want.insert(want.end(), all.begin() + kFrameBytes, all.end());
  EXPECT_TRUE(got == want) << got.size() << " bytes, want " << want.size();
  EXPECT_EQ(LogMessages(),
            std::vector<std::string>{"svPlayMp4 incorrect frame duration, using values from AAC data, '" + path + "'"});
}

// Songs that cannot be played log their lines, open no output and end their thread; the
// next song plays.
TEST_F(Mp4PlayTest, RefusedSongsEndAndTheNextOnePlays) {
  const std::string missing = home_ / "missing.m4a";
  const std::string adts = home_ / "adts.m4a";
  std::vector<unsigned char> a = ReadBytes(Media("sine_44100_2.aac").path());
  WriteBytes(adts, std::string(a.begin(), a.end()));
  const std::string broken = home_ / "broken.m4a";
  std::vector<unsigned char> b = ReadBytes(Media("sine_44100_2.m4a").path());
  size_t moov = FindBox(b, "moov");
  Put32(b, moov, static_cast<uint32_t>(b.size()));
  WriteBytes(broken, std::string(b.begin(), b.end()));
  const std::string noaac = "Mp4OpenFile unable to find correct AAC sound track in MP4 file '";
  std::vector<Refused> cases = {
      {missing, 1, {"Mp4OpenFile svfopen failed on '" + missing + "'"}},
      {missing, 0, {"svCreateFile not loaded : '" + missing + "'", "Mp4OpenFile memfopen failed on '" + missing + "'"}},
      {adts, 0, {"Mp4OpenFile not an MP4 file '" + adts + "'"}},
      {broken, 1, {"Mp4Reader moov box runs past the end of the file at " + std::to_string(moov),
                   "Mp4OpenFile error opening file '" + broken + "'"}},
      {Media("video.mp4").path(), 1, {noaac + Media("video.mp4").path() + "'"}},
      {Media("mp3only_32000_2.mp4").path(), 0, {noaac + Media("mp3only_32000_2.mp4").path() + "'"}},
  };
  for (Refused& c : cases) c.log.push_back("svPlayMp4 Mp4OpenFile failed on '" + c.path + "'");
  MediaFixture good = Media("tagged_44100_1.m4a");
  ExpectRefusedThenNextPlays(cases, good.path(), DeviceBytes(good, 22050).size(), Slot);
}

// A song cut inside its sound data plays up to the cut and ends with the read failure;
// damaged sample data is skipped sample by sample with a warning each, and the song
// plays on to its end. The next song plays.
TEST_F(Mp4PlayTest, DamagedSongsEndOrSkipWithALogLine) {
  MediaFixture f = Media("sweep60_44100_1.m4a");
  const std::vector<unsigned char> good = ReadBytes(f.path());
  const std::vector<uint8_t> whole = DeviceBytes(f, 2646000);
  size_t mdat = FindBox(good, "mdat");
  ASSERT_NE(mdat, std::string::npos);
  ASSERT_LT(FindBox(good, "moov"), mdat) << "the tables come first";
  std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(mdat + 60000));
  const std::string cutpath = home_ / "cut.m4a";
  std::vector<uint8_t> got = PlayBytes("cut.m4a", cut);
  EXPECT_GT(got.size(), 5 * kFrameBytes);
  EXPECT_LT(got.size(), whole.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin()));
  EXPECT_EQ(LogMessages(), std::vector<std::string>{"svPlayMp4 mp4ff_read_sample failed '" + cutpath + "'"});

  svLogClear();
  std::vector<unsigned char> flipped = good;
  for (size_t i = mdat + 50000; i < mdat + 50400; ++i) flipped[i] ^= 0x5A;
  got = PlayBytes("flipped.m4a", flipped);
  std::vector<std::string> log = LogMessages();
  ASSERT_FALSE(log.empty());
  for (const std::string& line : log) EXPECT_EQ(line.rfind("svPlayMp4 Warning: ", 0), 0u) << line;
  EXPECT_GT(got.size(), whole.size() / 2);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 4 * kFrameBytes, whole.begin()));

  memory_.reset();
  EXPECT_TRUE(PlayIntoNewDevice(f.path(), 1) == whole);
  ExpectSlotsFree();
}

// A minute-long song held at a full block pool: a seek to 30000 ms goes to sample
// numsamples * 30000 / duration; after its first frame (the decoder's overlap still
// holds the sample before the jump) the song follows faad from there. A second request
// while one is pending is ignored.
TEST_F(Mp4PlayTest, SeekWhilePlayingGoesToTheSampleOfTheTime) {
  MediaFixture f = Media("sweep60_44100_1.m4a");
  StartHeld(f.path(), 0);
  const int32_t duration = g_state.duration.load();
  const int64_t samples = 2585;
  ASSERT_EQ(duration, Mp4Ms(samples, 44100));
  EXPECT_EQ(Mp4SeekRequest(g_state, -5), -5);
  EXPECT_EQ(g_state.seek.load(), -1);
  EXPECT_EQ(Mp4SeekRequest(g_state, 30000), 30000);
  EXPECT_EQ(DecoderForType(g_state.type).seekrequest(g_state, 1000), 30000);
  DrainUntilEnded();
  EXPECT_EQ(g_state.seek.load(), -1);
  // The position jumps to that of the target sample, just before 30000 ms.
  const int64_t target = samples * 30000 / duration;
  ExpectPositionsJumpTo(static_cast<int32_t>(duration * target / samples), duration);

  std::vector<uint8_t> all = DeviceBytes(f, 2646000);
  const std::vector<uint8_t>& got = dev_.stream();
  size_t tail = all.size() - static_cast<size_t>(target - 1) * kFrameBytes;  // from sample target
  ASSERT_GT(got.size(), tail);
  size_t head = got.size() - tail;
  EXPECT_EQ(head % kFrameBytes, 0u);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(head), all.begin()));
  EXPECT_TRUE(std::equal(got.begin() + static_cast<long>(head + kFrameBytes), got.end(),
                         all.end() - static_cast<long>(tail - kFrameBytes)));
}

// A seek at or past the end ends the song; with Repeat on it jumps to the start mark.
TEST_F(Mp4PlayTest, ASeekToTheEndEndsTheSongOrJumpsWithRepeat) {
  MediaFixture f = Media("sweep60_44100_1.m4a");
  const int32_t duration = Mp4Ms(2585, 44100);
  ExpectSeekToTheEndEnds(f.path(), duration, DeviceBytes(f, 2646000), Slot);

  // Repeat on, start mark at 50000 ms: the seek past the end lands on its sample.
  svOutputClose(0);
  g_abloop = 1;
  g_marka = 50000;
  StartHeld(f.path(), 1);
  EXPECT_EQ(DecoderForType(g_state.type).seekrequest(g_state, duration + 1000), duration + 1000);
  ASSERT_TRUE(WaitUntil([&] {
    dev_.CompleteOne();
    return g_state.position.load() >= 50000 || PlayThreadEnded();
  }));
  EXPECT_FALSE(PlayThreadEnded());
  EXPECT_LT(g_state.position.load(), 52000);
  StopAndDrain();
}

// Repeat on: at the end the song goes on from the sample of the start mark (sample 1
// for a mark at 0), without the output being reopened; each repeat's first frame carries
// the decoder's overlap of the song's last sample, the rest is the song from there.
TEST_F(Mp4PlayTest, RepeatGoesOnFromTheSampleOfTheStartMark) {
  MediaFixture f = Media("sine_44100_2.m4a");
  const std::vector<uint8_t> once = DeviceBytes(f, 44100);
  const int32_t duration = Mp4Ms(45, 44100);
  for (int32_t marka : {0, 500}) {
    SCOPED_TRACE(marka);
    g_state.seek = -1;
    std::vector<uint8_t> got = PlayRepeating(f.path(), marka, 3 * once.size());
    int64_t target = std::max<int64_t>(1, int64_t{45} * marka / duration);
    // A repeat: samples target .. 44, the last cut as in the song.
    std::vector<uint8_t> again(once.begin() + (target - 1) * static_cast<long>(kFrameBytes), once.end());
    ASSERT_GT(got.size(), once.size() + 2 * again.size());
    EXPECT_TRUE(std::equal(once.begin(), once.end(), got.begin()));
    for (size_t at = once.size(); at + again.size() <= got.size(); at += again.size())
      EXPECT_TRUE(std::equal(again.begin() + kFrameBytes, again.end(), got.begin() + static_cast<long>(at + kFrameBytes)))
          << at;
  }
}

}  // namespace

namespace {

using Mp4BoxesPlayTest = SeekSlotPlayTest<g_state.seek>;

// Fragmented songs (moof boxes after moov) play as the same packets in moov alone:
// cut to the samples' durations (the source's length), with the length of their sample
// count; from disk and from memory.
TEST_F(Mp4BoxesPlayTest, FragmentedSongsPlayWhole) {
  for (const char* file : {"frag_44100_2.m4a", "frags_44100_2.m4a", "fragmoov_44100_2.m4a"}) {
    MediaFixture f = Media(file);
    ExpectPlaysFromDiskAndMemory(f, DeviceBytes(f, 44100), [&] { EXPECT_EQ(g_markb.load(), Mp4Ms(45, 44100)); });
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// A seek into a minute in fragments of a second goes to the sample of the time, as in
// the song with its tables in moov: after the jump's first frame, the sound from there.
TEST_F(Mp4BoxesPlayTest, SeekInAFragmentedSong) {
  MediaFixture f = Media("frags60_44100_1.m4a");
  StartHeld(f.path(), 0);
  const int32_t duration = g_state.duration.load();
  const int64_t samples = 2585;
  ASSERT_EQ(duration, Mp4Ms(samples, 44100));
  EXPECT_EQ(Mp4SeekRequest(g_state, 30000), 30000);
  DrainUntilEnded();
  const int64_t target = samples * 30000 / duration;
  std::vector<uint8_t> all = DeviceBytes(f, 2646000);
  const std::vector<uint8_t>& got = dev_.stream();
  size_t tail = all.size() - static_cast<size_t>(target - 1) * kFrameBytes;
  ASSERT_GT(got.size(), tail);
  EXPECT_TRUE(std::equal(got.end() - static_cast<long>(tail - kFrameBytes), got.end(),
                         all.end() - static_cast<long>(tail - kFrameBytes)));
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// Fragmented songs that cannot be played: cut inside their first fragment (no samples),
// or with a run larger than its box; each logs its lines and the next song plays.
TEST_F(Mp4BoxesPlayTest, BrokenFragmentedSongs) {
  const std::vector<unsigned char> good = ReadBytes(Media("frags_44100_2.m4a").path());
  const size_t moof = FindBox(good, "moof");
  const size_t trun = FindBox(good, "trun", moof);
  const std::string cut = home_ / "cut.m4a";
  WriteBytes(cut, std::string(good.begin(), good.begin() + static_cast<long>(moof + 50)));
  std::vector<unsigned char> big = good;
  Put32(big, trun + 12, 0x10000000);
  const std::string bigpath = home_ / "big.m4a";
  WriteBytes(bigpath, std::string(big.begin(), big.end()));
  std::vector<Refused> cases = {
      {cut, 1, {"Mp4OpenFile no samples in the AAC track of '" + cut + "'"}},
      {cut, 0, {"Mp4OpenFile no samples in the AAC track of '" + cut + "'"}},
      {bigpath, 0, {"Mp4Reader trun entries run past the box at " + std::to_string(trun),
                    "Mp4OpenFile error opening file '" + bigpath + "'"}},
  };
  for (Refused& c : cases) c.log.push_back("svPlayMp4 Mp4OpenFile failed on '" + c.path + "'");
  MediaFixture f = Media("frags_44100_2.m4a");
  ExpectRefusedThenNextPlays(cases, f.path(), DeviceBytes(f, 44100).size(), Slot);

}

// Cut in the data of the eleventh second's fragment, a fragmented song plays up to the
// cut and ends with the read failure.
TEST_F(Mp4BoxesPlayTest, ACutFragmentedSongPlaysUpToTheCut) {
  MediaFixture minute = Media("frags60_44100_1.m4a");
  const std::vector<unsigned char> long_ = ReadBytes(minute.path());
  size_t at = FindBox(long_, "moof");
  for (int i = 0; i < 10 && at != std::string::npos; ++i) at = FindBox(long_, "moof", at + 8);
  ASSERT_NE(at, std::string::npos);
  const size_t mdat = FindBox(long_, "mdat", at);
  std::vector<unsigned char> short_(long_.begin(), long_.begin() + static_cast<long>(mdat + 500));
  std::vector<uint8_t> got = PlayBytes("short.m4a", short_);
  const std::vector<uint8_t> whole = DeviceBytes(minute, 2646000);
  EXPECT_GT(got.size(), whole.size() / 10);
  EXPECT_LT(got.size(), whole.size() / 5);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin()));
  EXPECT_EQ(LogMessages(), std::vector<std::string>{"svPlayMp4 mp4ff_read_sample failed '" + (home_ / "short.m4a") + "'"});
}

// The lag (within max) at which the left channels of got and want agree best over the
// frames from begin to end (both at least max from the ends of want).
long BestLag(const std::vector<int16_t>& got, const std::vector<int16_t>& want, long max, size_t begin,
             size_t end) {
  long best = 0;
  double bestsum = -1e300;
  for (long lag = -max; lag <= max; ++lag) {
    double sum = 0;
    for (size_t i = begin; i < end; ++i)
      sum += static_cast<double>(got[2 * i]) * want[2 * static_cast<size_t>(static_cast<long>(i) + lag)];
    if (sum > bestsum) {
      bestsum = sum;
      best = lag;
    }
  }
  return best;
}

// Edit lists: the priming before the edit's media time (1024 as ffmpeg writes it, 2112
// as other encoders do) is not played and neither is the sound after the edit's end:
// the song has its source's length and lines up with it.
TEST_F(Mp4BoxesPlayTest, EditListsCutThePrimingAndTheEnd) {
  for (const char* file : {"edit1024_44100_2.m4a", "edit2112_44100_2.m4a"}) {
    SCOPED_TRACE(file);
    MediaFixture f = Media(file);
    memory_.reset();
    std::vector<uint8_t> bytes = PlayIntoNewDevice(f.path(), 1);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(f.frames) * 4);
    std::vector<int16_t> got(bytes.size() / 2);
    std::memcpy(got.data(), bytes.data(), bytes.size());
    // Where the sweep is high enough for a sharp peak.
    EXPECT_EQ(BestLag(got, Expected16(f), 1200, 20000, 30000), 0);
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// With Repeat on, a jump back to the start drops the priming again; as the decoder's
// overlap of the last sample lies in the priming, every repeat is the song itself.
TEST_F(Mp4BoxesPlayTest, RepeatsDropThePrimingAgain) {
  const std::string path = Media("edit2112_44100_2.m4a").path();
  const std::vector<uint8_t> once = PlayIntoNewDevice(path, 1);
  std::vector<uint8_t> got = PlayRepeating(path, 0, 2 * once.size());
  ASSERT_GT(got.size(), 2 * once.size());
  EXPECT_TRUE(std::equal(once.begin(), once.end(), got.begin()));
  EXPECT_TRUE(std::equal(once.begin(), once.end(), got.begin() + static_cast<long>(once.size())));
}

}  // namespace
