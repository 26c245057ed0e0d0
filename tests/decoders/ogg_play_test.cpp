// The Ogg Vorbis play function on the common decode loop, end to end: from disk or the
// song memory through the output stage into the fake sound device. vorbisfile decodes
// for the player and for oggdec alike, so the samples must equal oggdec's exactly.
#include <algorithm>
#include <string>
#include <vector>

#include "decoders/ogg_play.h"
#include "play_thread_fixture.h"

namespace {

constexpr size_t kChunk = kOggChunkBytes;

// Bytes of mono-or-stereo 16-bit PCM the player hands over from sample `from` (per
// channel) to the end: all of them, the part-chunk at the end included.
size_t PlayedBytes(const MediaFixture& f, int64_t from) {
  return static_cast<size_t>(f.frames - from) * 2 * static_cast<size_t>(f.channels);
}

// What the device receives for f played from sample `from` to the end.
std::vector<uint8_t> DeviceBytes(const MediaFixture& f, int64_t from = 0) {
  std::vector<int16_t> all = Expected16(f);
  size_t n = PlayedBytes(f, from) / 2;
  auto first = all.begin() + from * f.channels;
  return StereoBytesOf(std::vector<int16_t>(first, first + static_cast<long>(n)), f.channels);
}

using OggPlayTest = SessionSeekPlayTest;

// Stereo and mono songs reach the device as oggdec decodes them, to their last sample;
// the length is whole seconds (the default end mark), from disk and from memory.
TEST_F(OggPlayTest, PlaysWhatOggdecDecodes) {
  for (const char* file : {"sine_44100_2.ogg", "sine_44100_1.ogg", "sweep60_8000_1.ogg"}) {
    MediaFixture f = Media(file);
    ExpectPlaysFromDiskAndMemory(f, DeviceBytes(f), [&] {
      EXPECT_EQ(g_markb.load(), f.frames / f.rate * 1000);
      EXPECT_EQ(g_state.seek.load(), -1);
    });
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
  ExpectSlotsFree();
}

// Songs that cannot be played log their lines, open no output and end their thread; the
// next song plays.
TEST_F(OggPlayTest, RefusedSongsEndAndTheNextOnePlays) {
  const std::string notogg = home_ / "notogg.ogg";
  WriteBytes(notogg, std::string(4096, 'x'));
  const std::string wavnamed = home_ / "wave.ogg";
  std::vector<unsigned char> wav = ReadBytes(Media("sine_s16_44100_1.wav").path());
  WriteBytes(wavnamed, std::string(wav.begin(), wav.end()));
  const std::string missing = home_ / "missing.ogg";
  const std::string notogg_line = "OggOpenFile input does not appear to be an Ogg bitstream.";
  std::vector<Refused> cases = {
      {Media("tones_8000_6.ogg").path(), 1, {}},     // six channels
      {Media("tones_8000_6.ogg").path(), 0, {}},
      {Media("chained_44100_2.ogg").path(), 1, {}},  // two logical streams
      {Media("chained_44100_2.ogg").path(), 0, {}},
      {notogg, 1, {notogg_line}},
      {wavnamed, 0, {notogg_line}},
      {missing, 1, {"OggOpenFile (svfopen) failed on '" + missing + "'"}},
      {missing, 0, {"svCreateFile not loaded : '" + missing + "'", "OggOpenFile (memfopen) failed"}},
  };
  for (Refused& c : cases) c.log.push_back("svPlayOgg OggOpenFile failed on '" + c.path + "'");
  MediaFixture good = Media("sine_44100_1.ogg");
  ExpectRefusedThenNextPlays(cases, good.path(), DeviceBytes(good).size(), Slot);
}

// A minute-long song held at a full block pool: a seek to 30000 ms goes to sample
// trunc(total * 30000 / 60000), a second request while the first is pending is
// ignored, the rest of the song follows from that sample with nothing in between, and
// the position jumps to the decoder's time of it.
TEST_F(OggPlayTest, SeekWhilePlayingGoesToTheSampleOfTheTime) {
  MediaFixture f = Media("sweep60_8000_1.ogg");
  ASSERT_EQ(f.frames, 480000);
  StartHeld(f.path(), 0);
  EXPECT_EQ(g_state.duration.load(), 60000);
  EXPECT_EQ(OggSeekRequest(g_state, -5), -5);
  EXPECT_EQ(g_state.seek.load(), -1);
  EXPECT_EQ(OggSeekRequest(g_state, 30000), 30000);
  EXPECT_EQ(g_state.seek.load(), 240000);
  EXPECT_EQ(OggSeekRequest(g_state, 1000), 240000);  // pending: ignored, the pending sample returned
  EXPECT_EQ(DecoderForType(g_state.type).seekrequest(g_state, 2000), 240000);
  DrainUntilEnded();
  EXPECT_EQ(g_state.seek.load(), -1);
  ExpectPositionsJumpTo(30000, 60000);


  std::vector<uint8_t> all = StereoBytesOf(Expected16(f), 1);
  std::vector<uint8_t> tail = DeviceBytes(f, 240000);
  ExpectSeekSplicedAtPass(dev_.stream(), all, tail, 2 * kChunk);
}

// A seek to the end of the song goes to the sample after the last and the song ends.
TEST_F(OggPlayTest, ASeekToTheEndEndsTheSong) {
  MediaFixture f = Media("sweep60_8000_1.ogg");
  ExpectSeekToTheEndEnds(f.path(), 60000, DeviceBytes(f), Slot);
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
    g_state.seek = -1;
    std::vector<uint8_t> once = DeviceBytes(f);
    std::vector<uint8_t> got = PlayRepeating(f.path(), c.marka, 4 * once.size());
    EXPECT_GT(got.size(), 4 * once.size());
    EXPECT_TRUE(got == RepeatedStream(once, DeviceBytes(f, c.from), got.size()));
    EXPECT_EQ(g_state.seek.load(), -1);
  }
}

// Damaged pages inside the stream are passed over: the song plays on to its end without
// a log line, and Repeat still jumps back.
TEST_F(OggPlayTest, DamageInsideTheStreamIsPassedOver) {
  MediaFixture f = Media("sweep60_8000_1.ogg");
  std::vector<unsigned char> bytes = ReadBytes(f.path());
  for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 2000; ++i) bytes[i] ^= 0x5a;
  std::vector<uint8_t> got = PlayBytes("damaged.ogg", bytes);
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
