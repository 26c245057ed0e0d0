// The raw AAC play function on the common decode loop, end to end: from disk or the song
// memory through the output stage into the fake sound device. libfaad2 decodes for the
// player and for faad alike, so the samples must equal faad's exactly.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "decoders/aac_play.h"
#include "play_thread_fixture.h"

namespace {

// What the device receives for f: faad's samples (stereo: libfaad2 gives mono as two
// equal channels, and five or six channels mixed down).
std::vector<uint8_t> DeviceBytes(const MediaFixture& f) { return StereoBytesOf(Expected16(f), 2); }

// The length the ADTS scan finds for frames frames at rate: frames / (rate / 1024) s.
int32_t AdtsMs(int64_t frames, int32_t rate) {
  return static_cast<int32_t>(std::trunc(frames / (rate / 1024.0) * 1000.0));
}

// The ADTS frames of bytes from offset at, as (offset, length) pairs.
std::vector<std::pair<size_t, size_t>> AdtsFrames(const std::vector<unsigned char>& b, size_t at = 0) {
  std::vector<std::pair<size_t, size_t>> out;
  while (at + 7 <= b.size() && b[at] == 0xFF && (b[at + 1] & 0xF6) == 0xF0) {
    size_t n = (b[at + 3] & 3u) << 11 | b[at + 4] << 3 | b[at + 5] >> 5;
    out.emplace_back(at, n);
    at += n;
  }
  return out;
}

using AacPlayTest = SeekSlotPlayTest<g_state.seek>;

// ADTS (stereo, mono, 5.1 mixed down), ADIF (with and without a bit rate) and songs with
// tags before or behind them reach the device exactly as faad decodes them, at the
// stream's rate; the tags change neither the samples nor the length, and a trailing tag
// ends the stream without a decoder error. From disk and from the song memory.
TEST_F(AacPlayTest, PlaysWhatFaadDecodes) {
  const int64_t plain = static_cast<int64_t>(ReadBytes(Media("sine_44100_2.aac").path()).size());
  const int32_t adts = AdtsMs(45, 44100);  // 44 frames of sound after the first
  struct Case {
    const char* file;
    int32_t duration;
  };
  const int64_t adif = static_cast<int64_t>(ReadBytes(Media("adif_44100_2.aac").path()).size());
  const Case cases[] = {
      {"sine_44100_2.aac", adts},
      {"sine_44100_1.aac", AdtsMs(23, 44100)},  // half a second
      {"tones_48000_6.aac", AdtsMs(25, 48000)},
      // ADIF: the file's bits over the header's bit rate; without one, as headerless.
      {"adif_44100_2.aac", static_cast<int32_t>(std::trunc((adif * 8.0 / 128000 + 0.5) * 1000))},
      {"adif0_44100_2.aac", static_cast<int32_t>(std::trunc(adif / 12991.0 * 1000))},
      {"id3_4096_44100_2.aac", adts},   // a tag inside the first buffer
      {"id3_20000_44100_2.aac", adts},  // a tag larger than the buffer, with a footer
      {"id3v1_44100_2.aac", adts},
      {"lyrics3_44100_2.aac", adts},
      {"ape_44100_2.aac", adts},
  };
  for (const Case& c : cases) {
    MediaFixture f = Media(c.file);
    ExpectPlaysFromDiskAndMemory(f, DeviceBytes(f), [&] { EXPECT_EQ(g_markb.load(), c.duration); });
  }
  EXPECT_GT(plain, 0);
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
  ExpectSlotsFree();
}

// A headerless stream's length is estimated at 12991 bytes a second: 1299100 bytes are
// 100000 ms.
TEST_F(AacPlayTest, AHeaderlessStreamIsEstimatedFromItsSize) {
  std::vector<unsigned char> bytes(1299100, 0x21);
  PlayBytes("headerless.aac", bytes);
  EXPECT_EQ(g_markb.load(), 100000);
  EXPECT_TRUE(PlayThreadEnded());
  ExpectSlotsFree();
}

// An ADTS header with a frame length below its own 7 bytes ends the scan there (it
// would otherwise never move on): the length counts the frames before it. libfaad2
// finds the frame's end from its contents, so the song still plays whole.
TEST_F(AacPlayTest, AFrameLengthBelowSevenEndsTheScan) {
  std::vector<unsigned char> bytes = ReadBytes(Media("sine_44100_2.aac").path());
  auto frames = AdtsFrames(bytes);
  ASSERT_GT(frames.size(), 20u);
  for (int length : {0, 6}) {
    SCOPED_TRACE(length);
    std::vector<unsigned char> cut = bytes;
    size_t at = frames[10].first;
    cut[at + 3] = static_cast<unsigned char>(cut[at + 3] & ~3);
    cut[at + 4] = static_cast<unsigned char>(length >> 3);
    cut[at + 5] = static_cast<unsigned char>((cut[at + 5] & 0x1F) | (length & 7) << 5);
    svLogClear();
    std::vector<uint8_t> got = PlayBytes("zerolength.aac", cut);
    EXPECT_EQ(g_markb.load(), AdtsMs(10, 44100));
    EXPECT_TRUE(got == DeviceBytes(Media("sine_44100_2.aac")));
  }
}

// A song cut inside a frame plays up to the cut and ends with the decoder's line; the
// next song plays.
TEST_F(AacPlayTest, ACutSongEndsWithALogLineAndTheNextPlays) {
  MediaFixture good = Media("sine_44100_2.aac");
  std::vector<unsigned char> bytes = ReadBytes(good.path());
  auto frames = AdtsFrames(bytes);
  std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<long>(frames[30].first + 100));
  std::vector<uint8_t> want = DeviceBytes(good);
  svLogClear();
  std::vector<uint8_t> got = PlayBytes("cut.aac", cut);
  EXPECT_LT(got.size(), want.size());
  EXPECT_GE(got.size(), 29u * 4096);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 29 * 4096, want.begin()));
  std::vector<std::string> log = LogMessages();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().rfind("faacDecDecode failed : ", 0), 0u) << log.back();
  memory_.reset();
  EXPECT_TRUE(PlayIntoNewDevice(good.path(), 1) == want);
  ExpectSlotsFree();
}

// Damaged frames in the middle of an ADTS song (bytes flipped inside a frame, or a
// frame header broken) are skipped: the song plays on from the next good frame to its
// end, nearly whole. The first damage the decoder reports is logged once for the song;
// frames whose sync word is lost libfaad2 steps over by itself, without a report.
TEST_F(AacPlayTest, DamagedFramesAreSkippedAndTheSongPlaysOn) {
  MediaFixture good = Media("sweep60_44100_1.aac");
  const std::vector<unsigned char> bytes = ReadBytes(good.path());
  const auto frames = AdtsFrames(bytes);
  ASSERT_GT(frames.size(), 200u);
  const std::vector<uint8_t> want = DeviceBytes(good);
  const size_t mid = frames.size() / 2;
  auto flip = [&](std::vector<unsigned char>& b, size_t frame, size_t from, size_t to) {
    for (size_t i = frames[frame].first + from; i < frames[frame].first + to; ++i) b[i] ^= 0xA5;
  };
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> damage;
    size_t lostframes;  // at most
    bool logged;
  };
  const Case cases[] = {
      {"inside", [&](auto& b) { flip(b, mid, 9, 40); }, 2, true},
      {"twice", [&](auto& b) { flip(b, mid / 2, 9, 40); flip(b, mid + 10, 9, 40); }, 4, true},
      {"header", [&](auto& b) { b[frames[mid].first] = 0; b[frames[mid].first + 1] = 0; }, 3, false},
      {"garbage", [&](auto& b) { flip(b, mid, 0, frames[mid].second + frames[mid + 1].second + 5); }, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> damaged = bytes;
    c.damage(damaged);
    svLogClear();
    std::vector<uint8_t> got = PlayBytes("damaged.aac", damaged);
    EXPECT_LE(got.size(), want.size());
    EXPECT_GE(got.size() + c.lostframes * 4096, want.size());
    const size_t before = (c.name == std::string("twice") ? mid / 2 - 1 : mid - 1) * 4096;
    ASSERT_GE(got.size(), before);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(before), want.begin()));
    std::vector<std::string> log = LogMessages();
    ASSERT_EQ(log.size(), c.logged ? 1u : 0u);
    if (!c.logged) continue;
    EXPECT_EQ(log[0].rfind("AacDecodeFrame damaged frame skipped at byte ", 0), 0u) << log[0];
    EXPECT_NE(log[0].find("damaged.aac'"), std::string::npos) << log[0];
  }
  ExpectSlotsFree();
}

// Songs that cannot be played log their lines, open no output and end their thread; the
// next song plays.
TEST_F(AacPlayTest, RefusedSongsEndAndTheNextOnePlays) {
  const std::string missing = home_ / "missing.aac";
  const std::string empty = home_ / "empty.aac";
  WriteBytes(empty, "");
  // A tag that claims more bytes than the file has: nothing is left to decode.
  const std::string alltag = home_ / "alltag.aac";
  WriteBytes(alltag, std::string("ID3\x04\x00\x00\x01\x00\x00\x00", 10) + std::string(100, 'x'));
  const std::string init = "AacOpenFile error initializing decoder library.";
  std::vector<Refused> cases = {
      {missing, 1, {"AacOpenFile svfopen failed on '" + missing + "'"}},
      {missing, 0, {"svCreateFile not loaded : '" + missing + "'", "AacOpenFile memfopen failed on '" + missing + "'"}},
      {empty, 1, {init}},
      {alltag, 0, {init}},
  };
  for (Refused& c : cases) c.log.push_back("svPlayAac AacOpenFile failed on '" + c.path + "'");
  MediaFixture good = Media("sine_44100_1.aac");
  ExpectRefusedThenNextPlays(cases, good.path(), DeviceBytes(good).size(), Slot);
}

// A seek request while an AAC song plays is taken, then dropped on the next pass: the
// song plays on unchanged, its position counted in file bytes from byte 0 and never
// beyond its length.
TEST_F(AacPlayTest, ASeekIsTakenAndDroppedAndThePositionFollowsTheBytes) {
  MediaFixture f = Media("sweep60_44100_1.aac");
  StartHeld(f.path(), 1);
  const int32_t duration = g_state.duration.load();
  EXPECT_NEAR(duration, 60000, 100);
  EXPECT_EQ(AacSeekRequest(g_state, -1), -1);
  EXPECT_EQ(g_state.seek.load(), -1);
  EXPECT_EQ(AacSeekRequest(g_state, 30000), 30000);
  EXPECT_EQ(DecoderForType(g_state.type).seekrequest(g_state, 1000), 30000);  // pending
  DrainUntilEnded();
  EXPECT_EQ(g_state.seek.load(), -1);
  EXPECT_TRUE(dev_.stream() == DeviceBytes(f));
  // The positions while it played: 0 again once it has ended.
  while (!positions_.empty() && positions_.back() == 0) positions_.pop_back();
  ASSERT_GT(positions_.size(), 10u);
  EXPECT_TRUE(std::is_sorted(positions_.begin(), positions_.end()));
  EXPECT_GT(*std::max_element(positions_.begin(), positions_.end()), duration * 9 / 10);
  for (int32_t p : positions_) EXPECT_LE(p, duration);
  EXPECT_EQ(AacSeekRequest(g_state, 1000), 1000);  // nothing open: not stored
  EXPECT_EQ(g_state.seek.load(), -1);
}

// With Repeat on, an AAC song still ends at its end.
TEST_F(AacPlayTest, RepeatDoesNotRepeat) {
  MediaFixture f = Media("sine_44100_2.aac");
  ExpectRepeatDoesNotRepeat(f.path(), DeviceBytes(f));
}

}  // namespace
