// The WMA play function, end to end: from disk or the song memory through the output
// stage into the fake sound device. FFmpeg decodes for the player and for ffmpeg -f
// s16le alike, and the player converts float to 16 bits as ffmpeg does (rounded to
// nearest, saturated), so the samples must be equal, the decoder's last frames (drained
// at the end of the file) included.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include "decoders/wma_play.h"
#include "play_thread_fixture.h"

namespace {

std::vector<uint8_t> DeviceBytes(const MediaFixture& f) { return StereoBytesOf(Expected16(f), f.channels); }

// The offset of the stream's WAVEFORMATEX (format tag, channels, rate) in an ASF file.
size_t FindWaveFormat(const std::vector<unsigned char>& b, uint16_t tag, uint16_t channels, uint32_t rate) {
  const unsigned char want[8] = {static_cast<unsigned char>(tag), static_cast<unsigned char>(tag >> 8),
                                 static_cast<unsigned char>(channels), static_cast<unsigned char>(channels >> 8),
                                 static_cast<unsigned char>(rate), static_cast<unsigned char>(rate >> 8),
                                 static_cast<unsigned char>(rate >> 16), static_cast<unsigned char>(rate >> 24)};
  auto it = std::search(b.begin(), b.end(), want, want + 8);
  return it == b.end() ? std::string::npos : static_cast<size_t>(it - b.begin());
}

using WmaPlayTest = PlayThreadTest;

// WMA 2 stereo and mono and WMA 1 reach the device exactly as ffmpeg -f s16le decodes
// them, at the stream's rate, with the header's length as the default end mark; from
// disk and from the song memory.
TEST_F(WmaPlayTest, PlaysWhatFfmpegDecodes) {
  for (const char* file : {"sine_44100_2.wma", "sine_wmav1_44100_2.wma", "sine_44100_1.wma"}) {
    MediaFixture f = Media(file);
    ExpectPlaysFromDiskAndMemory(f, DeviceBytes(f), [&] {
      // The header's length: the half or whole second of sound and the encoder's delay.
      const int32_t sound = f.channels == 1 ? 500 : 1000;
      EXPECT_GE(g_markb.load(), sound);
      EXPECT_LT(g_markb.load(), sound + 200);
    });
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
  ExpectSlotsFree();
}

// Songs that cannot be played log their lines, open no output and end their thread; the
// next song plays. WMA Pro, Lossless and Voice streams (which FFmpeg would decode) are
// refused by their codec id, before any output is opened.
TEST_F(WmaPlayTest, RefusedSongsEndAndTheNextOnePlays) {
  const std::string missing = home_ / "missing.wma";
  const std::string notasf = home_ / "notasf.wma";
  std::vector<unsigned char> ogg = ReadBytes(Media("sine_44100_2.ogg").path());
  WriteBytes(notasf, std::string(ogg.begin(), ogg.end()));
  const std::vector<unsigned char> wma = ReadBytes(Media("sine_44100_2.wma").path());
  const size_t format = FindWaveFormat(wma, 0x0161, 2, 44100);
  ASSERT_NE(format, std::string::npos);
  struct Other {
    const char* name;
    uint16_t tag;
    AVCodecID id;
  };
  const std::string opt = "svPlayWma wmamain opt_input_file failed";
  std::vector<Refused> cases = {
      {missing, 1, {"svPlayWma av_open_input_file err=" + std::to_string(AVERROR(ENOENT)) + " '" + missing + "'", opt}},
      {missing, 0, {"svCreateFile not loaded : '" + missing + "'",
                    "svPlayWma av_open_input_file err=" + std::to_string(AVERROR(ENOENT)) + " '" + missing + "'", opt}},
      {notasf, 0, {"svPlayWma av_open_input_file bad wma format '" + notasf + "'", opt}},
  };
  for (const Other& o : {Other{"pro.wma", 0x0162, AV_CODEC_ID_WMAPRO}, Other{"lossless.wma", 0x0163, AV_CODEC_ID_WMALOSSLESS},
                         Other{"voice.wma", 0x000A, AV_CODEC_ID_WMAVOICE}}) {
    std::vector<unsigned char> b = wma;
    b[format] = static_cast<unsigned char>(o.tag);
    b[format + 1] = static_cast<unsigned char>(o.tag >> 8);
    const std::string path = home_ / o.name;
    WriteBytes(path, std::string(b.begin(), b.end()));
    cases.push_back({path, 1, {"svPlayWma av_encode_output_open unsupported codec (id=" +
                               std::to_string(static_cast<int>(o.id)) + ") for input stream #0.0"}});
  }
  MediaFixture good = Media("sine_44100_1.wma");
  ExpectRefusedThenNextPlays(cases, good.path(), DeviceBytes(good).size());  // WMA songs do not seek
}

// A song cut short plays up to the cut; damaged packets are logged (FFmpeg's own words,
// a few a song and then their count) and skipped. The next song plays.
TEST_F(WmaPlayTest, DamagedSongsPlayWhatIsLeft) {
  MediaFixture f = Media("sine_44100_2.wma");
  const std::vector<unsigned char> good = ReadBytes(f.path());
  const std::vector<uint8_t> whole = DeviceBytes(f);
  std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<uint8_t> got = PlayBytes("cut.wma", cut);
  EXPECT_GT(got.size(), whole.size() / 4);
  EXPECT_LT(got.size(), whole.size());
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(whole.size() / 4), whole.begin()));
  // FFmpeg's complaints about the packet the cut went through.
  std::vector<std::string> cutlog = LogMessages();
  ASSERT_FALSE(cutlog.empty());
  for (const std::string& line : cutlog) EXPECT_EQ(line.rfind("svAvLog [", 0), 0u) << line;

  svLogClear();
  std::vector<unsigned char> flipped = good;
  for (size_t i = good.size() / 3; i < good.size() * 2 / 3; i += 7) flipped[i] ^= 0x5A;
  got = PlayBytes("flipped.wma", flipped);
  std::vector<std::string> log = LogMessages();
  ASSERT_FALSE(log.empty());
  EXPECT_LE(log.size(), 9u);
  for (size_t i = 0; i < log.size(); ++i) {
    bool ours = log[i].rfind("svAvLog ", 0) == 0 ||
                (i + 1 == log.size() && log[i].rfind("svPlayWma ", 0) == 0 && log[i].find("more FFmpeg messages") != std::string::npos);
    EXPECT_TRUE(ours) << log[i];
  }
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(whole.size() / 4), whole.begin()));
  memory_.reset();
  EXPECT_TRUE(PlayIntoNewDevice(f.path(), 1) == whole);
  ExpectSlotsFree();
}

// With Repeat on, a WMA song still ends at its end; a stop ends it at once.
TEST_F(WmaPlayTest, RepeatDoesNotRepeatAndStopEnds) {
  MediaFixture f = Media("sine_44100_2.wma");
  ExpectRepeatDoesNotRepeat(f.path(), DeviceBytes(f));

  MediaFixture long20 = Media("sweep20_44100_2.wma");
  StartHeld(long20.path(), 1);
  EXPECT_GT(g_state.position.load(), 0);
  EXPECT_LT(g_state.position.load(), g_state.duration.load() / 4);
  StopAndDrain();
  EXPECT_EQ(g_state.position.load(), 0);
  ExpectStartOf(dev_.stream(), DeviceBytes(long20), 4);
}

}  // namespace
