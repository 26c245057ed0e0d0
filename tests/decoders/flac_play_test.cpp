// The FLAC play function on the common decode loop, end to end: from disk or the song
// memory through the output stage into the fake sound device. libFLAC is lossless, so
// 16-bit and narrower songs must arrive bit-exact; wider ones are dithered to 16 bits.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "decoders/flac_play.h"
#include "play_thread_fixture.h"

namespace {

std::vector<uint8_t> DeviceBytes(const MediaFixture& f, int64_t from = 0) {
  std::vector<int16_t> all = Expected16(f);
  int keep = f.channels == 1 ? 1 : 2;
  return StereoBytesOf(std::vector<int16_t>(all.begin() + from * keep, all.end()), keep);
}

// The reference samples of f rounded to 16 bits, first two channels.
std::vector<int> Rounded16(const MediaFixture& f) {
  std::vector<unsigned char> raw = ReadBytes(std::string(SV_MEDIA_DIR) + "/" + f.reference);
  std::vector<int> out;
  for (int64_t i = 0; i < f.frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      int32_t s;
      std::memcpy(&s, raw.data() + 4 * (i * f.channels + c), 4);
      out.push_back(std::clamp(static_cast<int>(std::lround(s / 65536.0)), -32768, 32767));
    }
  }
  return out;
}

using FlacPlayTest = SessionSeekPlayTest;

// 16-, 8-bit and six-channel songs reach the device exactly (8-bit shifted up, mono
// doubled, the first two of six channels), at the STREAMINFO rate, with the length in ms
// as the default end mark; from disk and from the song memory.
TEST_F(FlacPlayTest, LosslessSongsPlayExactly) {
  for (const char* file : {"sine_s16_44100_2.flac", "sine_s16_44100_1.flac", "sine_s8_8000_1.flac",
                           "tones_s16_8000_6.flac", "sweep60_s16_8000_1.flac"}) {
    MediaFixture f = Media(file);
    ExpectPlaysFromDiskAndMemory(f, DeviceBytes(f), [&] {
      EXPECT_EQ(g_markb.load(), f.frames * 1000 / f.rate);
      EXPECT_EQ(g_state.seek.load(), -1);
    });
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
  ExpectSlotsFree();
}

// 24-bit songs play as dithered 16-bit: every sample within four steps of the rounded
// reference (the noise shaping moves the error up to that far), on average within one, also at both ends of the range (full-scale squares), where a sample plus
// its dither must not wrap round to the other end.
TEST_F(FlacPlayTest, WideSongsPlayDitheredTo16Bits) {
  for (const char* file : {"sweep_s24_48000_2.flac", "square_s24_24000_2.flac"}) {
    MediaFixture f = Media(file);
    SCOPED_TRACE(f.file);
    memory_.reset();
    int rate = 0;
    std::vector<uint8_t> got = PlayIntoNewDevice(f.path(), 0, &rate);
    EXPECT_EQ(rate, f.rate);
    std::vector<int> want = Rounded16(f);
    ASSERT_EQ(got.size(), want.size() * 2);
    int worst = 0;
    size_t dithered = 0;
    double sum = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      int16_t s;
      std::memcpy(&s, got.data() + 2 * i, 2);
      worst = std::max(worst, std::abs(s - want[i]));
      sum += std::abs(s - want[i]);
      dithered += s != want[i];
    }
    EXPECT_LE(worst, 4);
    EXPECT_LT(sum / static_cast<double>(want.size()), 1.0);
    EXPECT_GT(dithered, 0u) << "no dither";
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// The dither at the ends of the 24-bit range: full scale stays full scale.
TEST_F(FlacPlayTest, DitherKeepsFullScaleInRange) {
  FlacDither dither[2];
  std::vector<int32_t> in;
  for (int i = 0; i < 256; ++i) in.insert(in.end(), {8388607, -8388608});
  std::vector<int16_t> out(in.size());
  ASSERT_EQ(FlacPack16(in, 256, 2, 24, dither, out.data()), in.size());
  for (size_t i = 0; i < out.size(); i += 2) {
    EXPECT_GE(out[i], 32766) << i;
    EXPECT_LE(out[i + 1], -32767) << i;
  }
}

// Packing a block at once gives what packing it frame by frame gives, for every width
// and channel count: the same samples (the first two channels kept), the same dither
// records afterwards; widths up to 16 bits are shifted up exactly.
TEST(FlacPack16, EveryWidthAndChannelCountPacksAsFrameByFrame) {
  const size_t frames = 701;  // not a multiple of any vector width
  for (int bits : {4, 8, 12, 16, 17, 20, 24, 32}) {
    for (int channels : {1, 2, 3, 6}) {
      SCOPED_TRACE(::testing::Message() << bits << " bits, " << channels << " channels");
      const size_t ch = static_cast<size_t>(channels);
      const size_t keep = channels == 1 ? 1 : 2;
      std::vector<int32_t> in(frames * ch);
      uint32_t x = 99;
      for (int32_t& v : in) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<int32_t>(x) >> (32 - bits);  // any value of the width
      }
      in[0] = bits == 32 ? INT32_MAX : (1 << (bits - 1)) - 1;  // both ends of the range
      in[ch] = bits == 32 ? INT32_MIN : -(1 << (bits - 1));
      FlacDither block[2], single[2];
      block[1].r = single[1].r = 7;  // the two records differ
      std::vector<int16_t> got(frames * keep), want(frames * keep);
      ASSERT_EQ(FlacPack16(in, frames, channels, bits, block, got.data()), frames * keep);
      for (size_t i = 0; i < frames; ++i)
        ASSERT_EQ(FlacPack16(std::span(in).subspan(i * ch, ch), 1, channels, bits, single,
                             want.data() + i * keep),
                  keep);
      EXPECT_TRUE(got == want);
      for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(block[c].e0, single[c].e0);
        EXPECT_EQ(block[c].e1, single[c].e1);
        EXPECT_EQ(block[c].e2, single[c].e2);
        EXPECT_EQ(block[c].r, single[c].r);
      }
      if (bits <= 16) {
        for (size_t i = 0; i < frames; ++i)
          for (size_t c = 0; c < keep; ++c)
            ASSERT_EQ(got[i * keep + c], static_cast<int16_t>(in[i * ch + c] * (1 << (16 - bits)))) << i;
      }
    }
  }
}

// Songs that cannot be played log their lines, open no output and end their thread; the
// next song plays.
TEST_F(FlacPlayTest, RefusedSongsEndAndTheNextOnePlays) {
  std::vector<unsigned char> wav = ReadBytes(Media("sine_s16_44100_1.wav").path());
  const std::string wavnamed = home_ / "wave.flac";
  WriteBytes(wavnamed, std::string(wav.begin(), wav.end()));
  std::vector<unsigned char> flac = ReadBytes(Media("sine_s16_44100_2.flac").path());
  const std::string cut = home_ / "cut.flac";  // the marker and half a STREAMINFO block
  WriteBytes(cut, std::string(flac.begin(), flac.begin() + 20));
  // The STREAMINFO block turned into padding: the frames alone do not make a song, and
  // the song played before does not lend it its STREAMINFO.
  const std::string noinfo = home_ / "noinfo.flac";
  flac[4] = static_cast<unsigned char>((flac[4] & 0x80) | 1);
  WriteBytes(noinfo, std::string(flac.begin(), flac.end()));
  const std::string missing = home_ / "missing.fla";
  std::vector<Refused> cases = {
      {wavnamed, 1, {}}, {wavnamed, 0, {}}, {cut, 1, {}},     {cut, 0, {}},
      {noinfo, 1, {}},   {noinfo, 0, {}},   {missing, 1, {}},
      {missing, 0, {"svCreateFile not loaded : '" + missing + "'"}},
  };
  for (Refused& c : cases) {
    c.log.push_back("FlacOpenFile safe_decoder_init_ failed on '" + c.path + "'");
    c.log.push_back("svPlayFlac FlacOpenFile failed on '" + c.path + "'");
  }
  MediaFixture good = Media("sine_s16_44100_1.flac");
  ExpectRefusedThenNextPlays(cases, good.path(), DeviceBytes(good).size(), Slot);
}

// A second FLAC song started while one is open is not played.
TEST_F(FlacPlayTest, ASecondSongWhileOneIsOpenIsNotPlayed) {
  StartHeld(Media("sweep60_s16_8000_1.flac").path(), 1);
  svPlayFlac(g_state);
  EXPECT_EQ(LogMessages(), std::vector<std::string>{"svPlayFlac unclosed context"});
  EXPECT_EQ(dev_.opens(), 1);
}

// A minute-long song held at a full block pool: a seek to 30000 ms lands on the middle
// sample, a second request while the first is pending is ignored, the rest of the
// song follows from that sample with nothing in between, and the position goes on from
// 30000 ms.
TEST_F(FlacPlayTest, SeekWhilePlayingLandsOnTheSampleOfTheTime) {
  MediaFixture f = Media("sweep60_s16_8000_1.flac");
  ASSERT_EQ(f.frames, 480000);
  StartHeld(f.path(), 0);
  EXPECT_EQ(g_state.duration.load(), 60000);
  EXPECT_EQ(FlacSeekRequest(g_state, -5), -5);
  EXPECT_EQ(g_state.seek.load(), -1);
  EXPECT_EQ(FlacSeekRequest(g_state, 30000), 30000);
  EXPECT_EQ(FlacSeekRequest(g_state, 1000), 30000);  // pending: ignored
  EXPECT_EQ(DecoderForType(g_state.type).seekrequest(g_state, 2000), 30000);
  EXPECT_EQ(g_state.seek.load(), 30000);
  DrainUntilEnded();
  EXPECT_EQ(g_state.seek.load(), -1);

  ExpectPositionsJumpTo(30000, 60000);
  std::vector<uint8_t> all = DeviceBytes(f);
  std::vector<uint8_t> tail = DeviceBytes(f, 240000);
  ExpectSeekSplicedAtPass(dev_.stream(), all, tail, kFlacChunkFrames * 4);
}

// A seek to the end of the song ends it: libFLAC cannot seek to the sample after the
// last, so the stream ends there instead of the request staying pending.
TEST_F(FlacPlayTest, ASeekToTheEndEndsTheSong) {
  MediaFixture f = Media("sweep60_s16_8000_1.flac");
  ExpectSeekToTheEndEnds(f.path(), 60000, DeviceBytes(f), Slot);
}

// Repeat on: 44100 Hz and 24000 Hz songs go on from the start mark without the output
// being reopened and without a gap; songs of other rates simply end.
TEST_F(FlacPlayTest, RepeatJumpsBackOnlyAt24000And44100Hz) {
  struct Case {
    const char* file;
    int32_t marka;
    int64_t from;  // frame the repeats start at; -1: the song ends
  };
  for (const Case& c : {Case{"sine_s16_44100_1.flac", 0, 0}, Case{"sine_s16_44100_1.flac", 250, 11025},
                        Case{"square_s24_24000_2.flac", 100, 2400},
                        Case{"sweep_s24_48000_2.flac", 0, -1}, Case{"sine_s8_8000_1.flac", 0, -1}}) {
    SCOPED_TRACE(std::string(c.file) + " mark " + std::to_string(c.marka));
    MediaFixture f = Media(c.file);
    g_state.seek = -1;
    std::vector<uint8_t> once = DeviceBytes(f);
    std::vector<uint8_t> got = PlayRepeating(f.path(), c.marka, 4 * once.size());
    if (c.from < 0) {
      EXPECT_EQ(got.size(), once.size());
    } else if (f.bits <= 16) {
      EXPECT_TRUE(got == RepeatedStream(once, DeviceBytes(f, c.from), got.size()));
    } else {
      // Dithered: the lengths of the repeats show where they start.
      EXPECT_GT(got.size(), 2 * once.size());
    }
    EXPECT_EQ(g_state.seek.load(), -1);
  }
}

// A frame that fails to decode (here its CRC) ends the song after the frames decoded
// before it, with the failure logged once; damage libFLAC takes for lost sync is passed
// over and the song plays on to its end.
TEST_F(FlacPlayTest, ACorruptFrameEndsTheSongAfterTheFramesBeforeIt) {
  MediaFixture f = Media("sine_s16_44100_2.flac");
  std::vector<uint8_t> whole = DeviceBytes(f);
  struct Case {
    double at;     // where the damage starts, as a share of the file
    size_t bytes;  // bytes turned over from there
    bool ends;
  };
  // 0.6 lies in the sixth of eleven frames of 4096 samples.
  for (const Case& c : {Case{0.6, 1, true}, Case{0.5, 64, false}}) {
    SCOPED_TRACE(c.at);
    svLogClear();
    std::vector<unsigned char> bytes = ReadBytes(f.path());
    size_t from = static_cast<size_t>(static_cast<double>(bytes.size()) * c.at);
    for (size_t i = from; i < from + c.bytes; ++i) bytes[i] ^= c.bytes == 1 ? 0x01 : 0x5a;
    std::vector<uint8_t> got = PlayBytes("damaged.flac", bytes);
    const long end = 4096;
    ASSERT_GT(got.size(), whole.size() / 4);
    std::vector<std::string> log = LogMessages();
    if (c.ends) {
      EXPECT_EQ(got.size(), 5u * 4096 * 4) << "the five whole frames before the damage";
      EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin()));
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].rfind("svPlayFlac FLAC__file_decoder_process_single failed samples=", 0), 0u)
          << log[0];
    } else {
      EXPECT_TRUE(std::equal(got.end() - end, got.end(), whole.end() - end));
      EXPECT_EQ(log, std::vector<std::string>{});
    }
  }
  ExpectSlotsFree();
}

}  // namespace
