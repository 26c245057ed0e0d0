// The Ogg Vorbis play function on the common decode loop, end to end: from disk or the
// song memory through the output stage into the fake sound device. vorbisfile decodes
// for the player and for oggdec alike, so the samples must equal oggdec's exactly.
#include <algorithm>
#include <string>
#include <vector>

#include "decoders/ogg_play.h"
#include "decoders/seek_requests.h"
#include "ogg_flac_play_fixture.h"

namespace {

constexpr size_t kChunk = kOggChunkBytes;

// Bytes of mono-or-stereo 16-bit PCM the player hands over from sample `from` (per
// channel) to the end: whole chunks only, as a part-chunk at the end is not played.
size_t PlayedBytes(const MediaFixture& f, int64_t from) {
  size_t bytes = static_cast<size_t>(f.frames - from) * 2 * static_cast<size_t>(f.channels);
  return bytes / kChunk * kChunk;
}

// What the device receives for f played from sample `from` to the end.
std::vector<uint8_t> DeviceBytes(const MediaFixture& f, int64_t from = 0) {
  std::vector<int16_t> all = Expected16(f);
  size_t n = PlayedBytes(f, from) / 2;
  auto first = all.begin() + from * f.channels;
  return StereoBytesOf(std::vector<int16_t>(first, first + static_cast<long>(n)), f.channels);
}

class OggPlayTest : public PlayThreadTest {
 protected:
  void SetUp() override {
    PlayThreadTest::SetUp();
    g_oggseek = -1;
  }
};

// Stereo and mono songs reach the device as oggdec decodes them, in whole 4096-byte
// chunks; the length is whole seconds (the default end mark), from disk and from memory.
TEST_F(OggPlayTest, PlaysWhatOggdecDecodes) {
  for (const char* file : {"sine_44100_2.ogg", "sine_44100_1.ogg", "sweep60_8000_1.ogg"}) {
    MediaFixture f = Media(file);
    for (int fromfile : {1, 0}) {
      SCOPED_TRACE(f.file + (fromfile != 0 ? " from disk" : " from memory"));
      memory_.reset();
      int rate = 0;
      std::vector<uint8_t> got = PlayIntoNewDevice(f.path(), fromfile, &rate);
      std::vector<uint8_t> want = DeviceBytes(f);
      EXPECT_GT(want.size(), 0u);
      EXPECT_TRUE(got == want) << got.size() << " bytes, want " << want.size();
      EXPECT_EQ(rate, f.rate);
      EXPECT_EQ(g_markb.load(), f.frames / f.rate * 1000);
      EXPECT_EQ(g_state.position.load(), 0);
      EXPECT_EQ(g_oggseek.load(), -1);
    }
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
  ExpectSlotsFree();
}

// Songs that cannot be played log their lines, open no output and end their thread; the
// next song plays.
TEST_F(OggPlayTest, RefusedSongsEndAndTheNextOnePlays) {
  const std::string notogg = home_ / "notogg.ogg";
  WriteBytes(notogg, std::string(ReadBytes(Media("sine_s16_44100_2.wav").path()).size(), 'x'));
  const std::string wavnamed = home_ / "wave.ogg";
  std::vector<unsigned char> wav = ReadBytes(Media("sine_s16_44100_1.wav").path());
  WriteBytes(wavnamed, std::string(wav.begin(), wav.end()));
  const std::string missing = home_ / "missing.ogg";
  const std::string notogg_line = "OggOpenFile input does not appear to be an Ogg bitstream.";
  struct Case {
    std::string path;
    int fromfile;
    std::vector<std::string> log;  // before the play function's own line
  };
  const std::vector<Case> cases = {
      {Media("tones_8000_6.ogg").path(), 1, {}},     // six channels
      {Media("tones_8000_6.ogg").path(), 0, {}},
      {Media("chained_44100_2.ogg").path(), 1, {}},  // two logical streams
      {Media("chained_44100_2.ogg").path(), 0, {}},
      {notogg, 1, {notogg_line}},
      {wavnamed, 0, {notogg_line}},
      {missing, 1, {"OggOpenFile (svfopen) failed on '" + missing + "'"}},
      {missing, 0, {"svCreateFile not loaded : '" + missing + "'", "OggOpenFile (memfopen) failed"}},
  };
  MediaFixture good = Media("sine_44100_1.ogg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.fromfile != 0 ? " from disk" : " from memory"));
    svLogClear();
    memory_ = std::make_unique<SongMemory>();
    if (c.path != missing) memory_->AddFile(c.path);
    memory_->AddFile(good.path());
    int opens = dev_.opens();
    Play(c.path, c.fromfile);
    EXPECT_EQ(dev_.opens(), opens);
    std::vector<std::string> want = c.log;
    want.push_back("svPlayOgg OggOpenFile failed on '" + c.path + "'");
    EXPECT_EQ(LogMessages(), want);
    EXPECT_EQ(OggSeekRequest(0), 0);  // nothing open: not stored
    EXPECT_EQ(g_oggseek.load(), -1);
    size_t before = dev_.stream().size();
    Play(good.path(), c.fromfile);
    EXPECT_EQ(dev_.stream().size() - before, DeviceBytes(good).size());
  }
  ExpectSlotsFree();
}

TEST_F(OggPlayTest, AnOutputThatDoesNotOpenEndsTheSong) {
  dev_.failopen = 5;
  Play(Media("sine_44100_2.ogg").path(), 0);
  std::vector<std::string> log = LogMessages();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "svPlayOgg svOutputOpen failed");
  EXPECT_TRUE(dev_.stream().empty());
  ExpectSlotsFree();
}

// A minute-long song held at a full block pool: a seek to 30000 ms goes to sample
// trunc(total * 30000 / 60000), a second request while the first is pending is
// ignored, and the rest of the song follows from that sample with nothing in between.
TEST_F(OggPlayTest, SeekWhilePlayingGoesToTheSampleOfTheTime) {
  dev_.autocomplete = false;
  MediaFixture f = Media("sweep60_8000_1.ogg");
  ASSERT_EQ(f.frames, 480000);
  Prepare(f.path(), 0);
  Start();
  ASSERT_TRUE(WaitUntil([&] { return dev_.queued() >= 7; }));  // the pool is full
  EXPECT_EQ(g_state.duration.load(), 60000);
  EXPECT_EQ(OggSeekRequest(-5), -5);
  EXPECT_EQ(g_oggseek.load(), -1);
  EXPECT_EQ(OggSeekRequest(30000), 30000);
  EXPECT_EQ(g_oggseek.load(), 240000);
  EXPECT_EQ(OggSeekRequest(1000), 240000);  // pending: ignored, the pending sample returned
  EXPECT_EQ(DecoderForType(g_state.type).seekrequest(2000), 240000);
  DrainUntilEnded();
  EXPECT_EQ(g_oggseek.load(), -1);

  std::vector<uint8_t> all = StereoBytesOf(Expected16(f), 1);
  std::vector<uint8_t> tail = DeviceBytes(f, 240000);
  std::vector<uint8_t> got = dev_.stream();
  ASSERT_GT(got.size(), tail.size());
  size_t head = got.size() - tail.size();
  EXPECT_EQ(head % (2 * kChunk), 0u) << "the seek comes between two passes";
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(head), all.begin()));
  EXPECT_TRUE(std::equal(got.begin() + static_cast<long>(head), got.end(), tail.begin()));
}

// A stop while a seek is pending: the loop leaves at the stop check before carrying the
// seek out, and the slot is cleared on the way out.
TEST_F(OggPlayTest, StopWithASeekPendingClearsTheRequest) {
  dev_.autocomplete = false;
  Prepare(Media("sweep60_8000_1.ogg").path(), 1);
  Start();
  ASSERT_TRUE(WaitUntil([&] { return dev_.queued() >= 7; }));
  EXPECT_EQ(OggSeekRequest(45000), 45000);
  EXPECT_EQ(g_oggseek.load(), 360000);
  g_state.stop.fetch_or(kStopRequested);
  ASSERT_TRUE(WaitUntil([&] { return dev_.CompleteOne() ? false : PlayThreadEnded(); }));
  svThreadJoin();
  EXPECT_EQ(g_oggseek.load(), -1);
  EXPECT_EQ(g_state.position.load(), 0);
  EXPECT_LT(dev_.stream().size(), 480000u * 4 / 2);
}

// Repeat on: at the end of the stream the song goes on from the sample of the start mark
// (not from sample "mark"), without the output being reopened and without a gap. A song
// shorter than a second has a duration of 0: its start mark cannot be converted and the
// song starts again from its beginning.
TEST_F(OggPlayTest, RepeatGoesOnFromTheSampleOfTheStartMark) {
  struct Case {
    const char* file;
    int32_t marka;
    int64_t from;  // sample the repeats start at
  };
  for (const Case& c : {Case{"sine_44100_2.ogg", 0, 0}, Case{"sine_44100_2.ogg", 500, 22050},
                        Case{"sine_44100_1.ogg", 250, 0}}) {
    SCOPED_TRACE(std::string(c.file) + " mark " + std::to_string(c.marka));
    MediaFixture f = Media(c.file);
    FakeSoundDevice dev;
    dev.autocomplete = true;
    svSoundDeviceUse(&dev);
    g_abloop = 1;
    g_marka = c.marka;
    g_oggseek = -1;
    Prepare(f.path(), 1);
    Start();
    std::vector<uint8_t> once = DeviceBytes(f);
    ASSERT_TRUE(WaitUntil([&] { return dev.stream().size() > 4 * once.size(); }));
    g_state.stop.fetch_or(kStopRequested);
    svThreadJoin();
    svOutputClose(0);
    svSndChannelCloseAtExit();
    svSoundDeviceUse(&dev_);

    EXPECT_EQ(dev.opens(), 1);
    std::vector<uint8_t> again = DeviceBytes(f, c.from);
    std::vector<uint8_t> got = dev.stream();
    std::vector<uint8_t> want(once);
    while (want.size() < got.size()) want.insert(want.end(), again.begin(), again.end());
    want.resize(got.size());
    EXPECT_TRUE(got == want);
    EXPECT_EQ(g_oggseek.load(), -1);
  }
}

// Damaged pages inside the stream are passed over: the song plays on to its end without
// a log line, and Repeat still jumps back.
TEST_F(OggPlayTest, DamageInsideTheStreamIsPassedOver) {
  MediaFixture f = Media("sweep60_8000_1.ogg");
  std::vector<unsigned char> bytes = ReadBytes(f.path());
  for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 2000; ++i) bytes[i] ^= 0x5a;
  const std::string damaged = home_ / "damaged.ogg";
  memory_ = std::make_unique<SongMemory>();
  memory_->Add(damaged, bytes);
  std::vector<uint8_t> got = PlayIntoNewDevice(damaged, 0);
  std::vector<uint8_t> whole = DeviceBytes(f);
  EXPECT_GT(got.size(), whole.size() / 2);
  EXPECT_LT(got.size(), whole.size()) << "the damage was not met";
  // The start of the song, and its end after the damage, are played as they are.
  const long piece = 8 * kChunk;
  ASSERT_GT(got.size(), 2u * piece);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + piece, whole.begin()));
  EXPECT_NE(std::search(whole.begin(), whole.end(), got.end() - piece, got.end()), whole.end());
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
  ExpectSlotsFree();
}

}  // namespace
