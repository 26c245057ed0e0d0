// The MPEG audio play function on the common decode loop, end to end: generated MP3 and
// MP2 songs from disk or the song memory through the output stage into the fake sound
// device, compared with an independent decoder's output; lengths, seeks, start marks,
// Repeat, the automatic limiter and the conversion to 16 bits.
#include <id3tag.h>
#include <mad.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decoder_fixture.h"
#include "play_thread_fixture.h"
#include "decoders/decoder_table.h"
#include "decoders/memfile.h"
#include "decoders/mp3_pcm.h"
#include "decoders/mp3_play.h"
#include "decoders/mp3_scan.h"
#include "engine/play_loop.h"
#include "core/song_types.h"
#include "output/output.h"
#include "output/output_fixture.h"
#include "platform/locks.h"

namespace {

// The device's byte stream as 16-bit samples, two channels interleaved.
std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// Channel ch (0 or 1) of interleaved stereo samples, from frame from on.
std::vector<int16_t> Channel(const std::vector<int16_t>& stereo, int ch, size_t from = 0) {
  std::vector<int16_t> out;
  for (size_t i = from * 2 + static_cast<size_t>(ch); i < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}

// How got[offset + i] matches want[i] over the frames both have, leaving out the first
// and last frame of the reference (decoders differ in how they start and end).
struct Match {
  double snr_db = 0;   // signal power of want against the power of the difference
  int maxdiff = 0;     // largest difference of one sample
  size_t compared = 0;
};
Match Compare(const std::vector<int16_t>& got, const std::vector<int16_t>& want, long offset) {
  Match m;
  double sig = 0, err = 0;
  const long n = static_cast<long>(want.size());
  for (long i = 1152; i + 1152 < n; ++i) {
    long j = i + offset;
    if (j < 0 || j >= static_cast<long>(got.size())) continue;
    double d = static_cast<double>(got[static_cast<size_t>(j)]) - want[static_cast<size_t>(i)];
    sig += static_cast<double>(want[static_cast<size_t>(i)]) * want[static_cast<size_t>(i)];
    err += d * d;
    m.maxdiff = std::max(m.maxdiff, static_cast<int>(std::fabs(d)));
    ++m.compared;
  }
  m.snr_db = err == 0 ? 200.0 : 10.0 * std::log10(sig / err);
  return m;
}

// The offset in [lo, hi] at which got best matches want. The sines repeat, so a short
// window cannot tell the offsets a period apart: the 40 offsets that match best over a
// window starting at frame at are compared over the whole song, and the best is taken.
long BestOffset(const std::vector<int16_t>& got, const std::vector<int16_t>& want, long lo, long hi,
                long at = 2000, long window = 4096) {
  std::vector<std::pair<double, long>> errs;
  for (long d = lo; d <= hi; ++d) {
    double err = 0;
    for (long i = at; i < at + window && i < static_cast<long>(want.size()); ++i) {
      long j = i + d;
      double g = j >= 0 && j < static_cast<long>(got.size()) ? got[static_cast<size_t>(j)] : 0.0;
      double diff = g - want[static_cast<size_t>(i)];
      err += diff * diff;
    }
    errs.emplace_back(err, d);
  }
  std::sort(errs.begin(), errs.end());
  long best = errs.front().second;
  double bestsnr = -1e9;
  for (size_t k = 0; k < errs.size() && k < 40; ++k) {
    double snr = Compare(got, want, errs[k].second).snr_db;
    if (snr > bestsnr) {
      bestsnr = snr;
      best = errs[k].second;
    }
  }
  return best;
}

class Mp3PlayTest : public PlayThreadTest {
 protected:
  void SetUp() override {
    PlayThreadTest::SetUp();
    g_sets.limitermode = 0;  // no limiter, no level gain
    g_sets.limiterlevel = 32;
    g_state.seek = -1;
    g_state.level = 1.0;
  }
  // Plays path to its end into a device of its own: the stereo samples it received.
  std::vector<int16_t> PlayAll(const std::string& path, int fromfile) {
    memory_.reset();
    return Samples(PlayIntoNewDevice(path, fromfile, &rate_));
  }

  int rate_ = 0;
};

// Every MPEG audio fixture, from disk and from the song memory, plays at its rate and
// matches the reference decoder's output (lame for layer III, ffmpeg for layer II) once
// the start is aligned: libmad's fixed point with dither against another decoder is
// 1 or 2 LSB apart, so a channel swap, a lost frame, a wrong scale or noise shows. The
// length comes from the Xing frame count (VBR) or the bit rate and is within a few
// frames of the reference's.
TEST_F(Mp3PlayTest, EveryFixturePlaysCloseToTheReference) {
  int songs = 0;
  for (const MediaFixture& f : MediaFixtures()) {
    int type = GetSongType(f.file.c_str());
    if (type < 0 || type > 2) continue;
    std::vector<int16_t> ref = Expected16(f);
    long offset = 0;  // of the first run, channel 0: the same for every run and channel
    for (int fromfile : {1, 0}) {
      SCOPED_TRACE(f.file + (fromfile != 0 ? " from disk" : " from memory"));
      std::vector<int16_t> got = PlayAll(f.path(), fromfile);
      EXPECT_EQ(rate_, f.rate);
      const int64_t refms = f.frames * 1000 / f.rate;
      EXPECT_NEAR(g_state.duration.load(), refms, 150);
      EXPECT_EQ(g_markb.load(), g_state.duration.load());  // the default end mark
      EXPECT_EQ(g_state.seek.load(), -1);
      for (int ch = 0; ch < f.channels; ++ch) {
        std::vector<int16_t> want = f.channels == 2 ? Channel(ref, ch) : ref;
        std::vector<int16_t> mine = Channel(got, ch);
        if (fromfile == 1 && ch == 0) offset = BestOffset(mine, want, -600, 3000);
        Match m = Compare(mine, want, offset);
        EXPECT_GT(m.compared, static_cast<size_t>(f.frames) / 2);
        EXPECT_GT(m.snr_db, 60.0) << "channel " << ch << " offset " << offset;
        EXPECT_LE(m.maxdiff, 12) << "channel " << ch << " offset " << offset;
        // Nothing is left out: the song is as long as the reference plus the decoder delay.
        EXPECT_GE(static_cast<long>(mine.size()), static_cast<long>(want.size()) + offset - 1152);
        if (f.channels == 1) {
          EXPECT_TRUE(Channel(got, 0) == Channel(got, 1)) << "mono is sent to both sides";
        }
      }
      ++songs;
    }
  }
  EXPECT_GE(songs, 16);
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
  ExpectSlotsFree();
}

// Songs that are not played: each logs exactly its lines, opens no output, and the next
// song plays. A file without MPEG frames has no bit rate, so it is refused after the
// scan's lines.
TEST_F(Mp3PlayTest, ARefusedSongLogsItsLinesAndTheNextOnePlays) {
  const std::string text = home_ / "notes.mp3";
  WriteBytes(text, std::string(20000, 'x'));
  const std::string missing = home_ / "missing.mp3";
  const std::string good = Media("sine_44100_1.mp3").path();
  struct Case {
    std::string path;
    int fromfile;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"", 1, {"svPlayMp3 error null filename"}},
      {missing, 1,
       {"svCreateFile svfopen '" + missing + "'", "svPlayMp3 svCreateFile failed on '" + missing + "'"}},
      {missing, 0,
       {"svCreateFile not loaded : '" + missing + "'",
        "svPlayMp3 svCreateFile failed on '" + missing + "'"}},
      {text, 1,
       {"madscanheader svReadFile failed on '" + text + "'",
        "madscanheader svReadFile failed on '" + text + "'",
        "svPlayMp3 IDS_WARN_NOHEADER on '" + text + "'", "svPlayMp3 zero bitrate on '" + text + "'"}},
      {text, 0,
       {"madscanheader svReadFile failed on '" + text + "'",
        "madscanheader svReadFile failed on '" + text + "'",
        "svPlayMp3 IDS_WARN_NOHEADER on '" + text + "'", "svPlayMp3 zero bitrate on '" + text + "'"}},
  };
  size_t good_bytes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.fromfile != 0 ? " from disk" : " from memory"));
    memory_ = std::make_unique<SongMemory>();
    if (c.path == text) memory_->AddFile(text);
    memory_->AddFile(good);
    svLogClear();
    int opens = dev_.opens();
    Prepare(c.path, c.fromfile);
    g_state.type = 2;  // an empty path has no type of its own
    Start();
    svThreadJoin();
    EXPECT_TRUE(PlayThreadEnded());
    EXPECT_EQ(dev_.opens(), opens);
    EXPECT_EQ(LogMessages(), c.log);
    size_t before = dev_.stream().size();
    Play(good, c.fromfile);
    size_t played = dev_.stream().size() - before;
    if (good_bytes == 0) good_bytes = played;
    EXPECT_GT(played, 44100u * 4 / 4);
    EXPECT_EQ(played, good_bytes);
  }
  ExpectSlotsFree();
}

// An ID3v2 tag in the middle of the stream (a song appended to another with its tag)
// is stepped over as a whole: the second song follows the first without noise, and the
// tag's bytes, all lost sync, are not decoded as frames.
TEST_F(Mp3PlayTest, ATagInTheMiddleIsSteppedOver) {
  const std::vector<unsigned char> song = ReadBytes(Media("sine_44100_2.mp3").path());
  std::vector<unsigned char> tagged = ReadBytes(Media("tagged_44100_2.mp3").path());
  ASSERT_GT(tagged.size(), 10u);
  const long tagsize = id3_tag_query(tagged.data(), 10);
  ASSERT_GT(tagsize, 100000);
  std::vector<unsigned char> joined(song);
  joined.insert(joined.end(), tagged.begin(), tagged.begin() + tagsize);
  joined.insert(joined.end(), song.begin(), song.end());
  const std::string path = home_ / "joined.mp3";
  WriteBytes(path, std::string(joined.begin(), joined.end()));

  std::vector<int16_t> once = PlayAll(Media("sine_44100_2.mp3").path(), 1);
  std::vector<int16_t> got = PlayAll(path, 1);
  ASSERT_EQ(got.size(), once.size() * 2);
  std::vector<int16_t> second(got.begin() + static_cast<long>(once.size()), got.end());
  for (int ch = 0; ch < 2; ++ch) {
    Match m = Compare(Channel(second, ch), Channel(once, ch), 0);
    EXPECT_GT(m.snr_db, 50.0) << "channel " << ch;
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// The scan takes the first frame's header, or the next one's after a Xing frame: layer,
// rate, mode and bit rate as the encoder wrote them, and the Xing frame count of the VBR
// file close to the reference's length (LAME writes "Info", not "Xing", into CBR files).
TEST_F(Mp3PlayTest, TheScanFindsTheHeaderAndTheXingFrameCount) {
  struct Case {
    const char* file;
    enum mad_layer layer;
    unsigned rate;
    enum mad_mode mode;
    unsigned long bitrate;  // 0: varies
    bool xing;
  };
  const Case cases[] = {
      {"sine_44100_2.mp3", MAD_LAYER_III, 44100, MAD_MODE_JOINT_STEREO, 128000, false},
      {"sine_44100_1.mp3", MAD_LAYER_III, 44100, MAD_MODE_SINGLE_CHANNEL, 64000, false},
      {"sine_22050_1.mp3", MAD_LAYER_III, 22050, MAD_MODE_SINGLE_CHANNEL, 32000, false},
      {"sine_32000_2.mp2", MAD_LAYER_II, 32000, MAD_MODE_STEREO, 192000, false},
      {"tagged_44100_2.mp3", MAD_LAYER_III, 44100, MAD_MODE_JOINT_STEREO, 128000, false},
      {"vbr_44100_2.mp3", MAD_LAYER_III, 44100, MAD_MODE_JOINT_STEREO, 0, true},
      // Free format: libmad gives the bit rate it measured, so the song has a length.
      {"free_44100_2.mp3", MAD_LAYER_III, 44100, MAD_MODE_JOINT_STEREO, 200000, false},
  };
  for (const Case& c : cases) {
    MediaFixture f = Media(c.file);
    SCOPED_TRACE(c.file);
    SvFile file = svCreateFile(f.path().c_str(), 1, {});
    ASSERT_TRUE(file);
    struct mad_header header;
    mad_header_init(&header);
    XingHeader xing;
    EXPECT_EQ(madscanheader(file, &header, &xing, f.path().c_str()), 0);
    svCloseFile(file);
    EXPECT_EQ(header.layer, c.layer);
    EXPECT_EQ(header.samplerate, c.rate);
    EXPECT_EQ(header.mode, c.mode);
    EXPECT_EQ((header.flags & MAD_FLAG_FREEFORMAT) != 0, std::string(c.file) == "free_44100_2.mp3");
    if (c.bitrate != 0) {
      EXPECT_EQ(header.bitrate, c.bitrate);
    }
    EXPECT_EQ((header.flags & MAD_FLAG_LSF_EXT) != 0, c.rate < 32000);
    EXPECT_EQ((xing.flags & kXingFrames) != 0, c.xing);
    if (c.xing) {
      // The reference lacks the encoder's delay and padding: under two frames.
      EXPECT_NEAR(static_cast<double>(xing.frames) * 1152, static_cast<double>(f.frames), 2 * 1152.0);
    }
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// Without a Xing frame count the length comes from the bit rate: 4,000,000 bytes at
// 128 kbit/s are 250 s, whatever follows the frames.
TEST_F(Mp3PlayTest, TheCbrLengthComesFromTheFileSize) {
  std::vector<unsigned char> bytes = ReadBytes(Media("sine_44100_2.mp3").path());
  ASSERT_LT(bytes.size(), 4000000u);
  bytes.resize(4000000, 0);
  const std::string path = home_ / "long.mp3";
  memory_ = std::make_unique<SongMemory>();
  memory_->Add(path, bytes);
  Play(path, 0);
  EXPECT_EQ(g_state.duration.load(), 250000);
  EXPECT_EQ(g_state.filesize.load(), 4000000);
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// Where the samples of got (a play that started at or jumped to a point of the song)
// stand in full (the whole song played from its start): the frame of full at which the
// stretch of got from frame from on begins, searched within range frames of near, and
// how well they match.
struct Landing {
  long frame = 0;
  Match match;
};
Landing FindIn(const std::vector<int16_t>& full, const std::vector<int16_t>& got, size_t from,
               long near, long range) {
  std::vector<int16_t> left = Channel(full, 0);
  std::vector<int16_t> part = Channel(got, 0, from);
  part.resize(std::min<size_t>(part.size(), 44100));
  Landing l;
  long offset = BestOffset(left, part, near - range, near + range, 1152, 8192);
  l.frame = offset;
  l.match = Compare(left, part, offset);
  return l;
}

// A seek to the frame of ms lands at the first whole frame after its byte, then passes
// the two frames of the resync and those libmad needs to fill its bit reservoir again:
// between 2 and 6 frames after the target.
void ExpectLandsAfter(long landed, long target) {
  EXPECT_GE(landed, target + 2 * 1152);
  EXPECT_LE(landed, target + 6 * 1152);
}

// A start mark set before the song starts: the song starts at the mark's byte, a few
// frames later after the resync; the rest of the song follows without a gap. The 30 s
// sweep never repeats, so only the right place matches.
TEST_F(Mp3PlayTest, AStartMarkStartsTheSongThere) {
  const std::string path = Media("sweep30_44100_2.mp3").path();
  std::vector<int16_t> full = PlayAll(path, 1);
  const int32_t duration = g_state.duration.load();
  ASSERT_NEAR(duration, 30000, 100);
  g_marka = 15000;
  std::vector<int16_t> got = PlayAll(path, 1);
  const long want = 15000L * 44100 / 1000;
  Landing l = FindIn(full, got, 0, want + 3 * 1152, 4 * 1152);
  ExpectLandsAfter(l.frame, want);
  EXPECT_GT(l.match.snr_db, 50.0);
  EXPECT_NEAR(static_cast<long>(got.size() / 2), static_cast<long>(full.size() / 2) - l.frame, 1152);
}

// A seek while the song plays: a second request replaces the first, the song goes on at
// the target's byte plus two frames, and the position continues from there.
TEST_F(Mp3PlayTest, ASeekWhilePlayingLandsAtTheTarget) {
  const std::string path = Media("sweep30_44100_2.mp3").path();
  std::vector<int16_t> full = PlayAll(path, 0);
  memory_.reset();
  StartHeld(path, 0);
  EXPECT_EQ(Mp3SeekRequest(g_state, 25000), 25000);
  EXPECT_EQ(Mp3SeekRequest(g_state, 15000), 15000);  // replaces the pending one
  EXPECT_EQ(g_state.seek.load(), 15000);
  DrainUntilEnded();
  EXPECT_EQ(g_state.seek.load(), -1);
  std::vector<int16_t> got = Samples(dev_.stream());
  // The frames before the seek are the song's start; find where they end.
  size_t head = 0;
  while (head * 2 + 1 < got.size() && head * 2 + 1 < full.size() &&
         std::abs(got[head * 2] - full[head * 2]) < 64)
    ++head;
  ASSERT_GT(head, 7u * 6912 - 6912);  // the pool was full before the seek
  const long want = 15000L * 44100 / 1000;
  Landing l = FindIn(full, got, head, want + 3 * 1152, 4 * 1152);
  ExpectLandsAfter(l.frame, want);
  EXPECT_GT(l.match.snr_db, 50.0);
  EXPECT_NEAR(static_cast<long>(got.size() / 2) - static_cast<long>(head),
              static_cast<long>(full.size() / 2) - l.frame, 1152);
}

// Repeat with the start mark at 0: at the end of the file the song starts again at its
// first byte, without the output being reopened and without a gap: every pass is the
// first one again, but for the dither.
TEST_F(Mp3PlayTest, RepeatStartsTheSongAgainWithoutAGap) {
  const std::string path = Media("sine_44100_2.mp3").path();
  std::vector<int16_t> once = PlayAll(path, 1);
  std::vector<int16_t> got = Samples(PlayRepeating(path, 0, once.size() * 2 * 3));
  ASSERT_GT(got.size(), once.size() * 3);
  int maxdiff = 0;
  for (size_t i = 0; i < once.size() * 2; ++i)
    maxdiff = std::max(maxdiff, std::abs(got[i + once.size()] - once[i % once.size()]));
  EXPECT_LE(maxdiff, 8);
}

// Repeat with a start mark: the song starts at the mark, and at the end of the file it
// jumps back to the mark again, landing each time a few frames after it.
TEST_F(Mp3PlayTest, RepeatJumpsBackToTheStartMark) {
  const std::string path = Media("sweep30_44100_2.mp3").path();
  std::vector<int16_t> full = PlayAll(path, 1);
  const long mark = 20000L * 44100 / 1000;
  const size_t pass = (full.size() / 2 - static_cast<size_t>(mark)) * 4;  // bytes of one pass, about
  std::vector<int16_t> got = Samples(PlayRepeating(path, 20000, pass + pass / 2));
  Landing first = FindIn(full, got, 0, mark + 3 * 1152, 4 * 1152);
  ExpectLandsAfter(first.frame, mark);
  EXPECT_GT(first.match.snr_db, 50.0);
  // The second pass begins where the first reached the end of the song.
  const size_t second = full.size() / 2 - static_cast<size_t>(first.frame);
  ASSERT_GT(got.size() / 2, second + 44100);
  Landing again = FindIn(full, got, second, mark + 3 * 1152, 4 * 1152);
  ExpectLandsAfter(again.frame, mark);
  EXPECT_GT(again.match.snr_db, 50.0);
}

// The automatic limiter and the level gain on a full-scale square (1 s) followed by a
// quiet sine (2 s). With the limiter on, the first clipped frame lowers level below 1.0
// and the quiet part stays lowered; the play loop's reset request (0.00123) brings it back
// to exactly 1.0. Whatever the gain, a sample beyond full scale is clipped, never
// wrapped: no step between two samples of the sine is larger than its steepest slope.
TEST_F(Mp3PlayTest, TheLimiterLowersTheLevelAndSamplesAreClippedNeverWrapped) {
  const std::string path = Media("loudquiet_44100_2.mp3").path();
  struct Case {
    int32_t mode, level;
    bool lowered;   // level below 1.0 at the end
    bool clipped;   // the quiet part reaches full scale
  };
  const Case cases[] = {
      {6, 32, true, false},   // limiter on, 0 dB
      {4, 32, false, false},  // limiter off, 0 dB: the square clips, level stays
      {4, 64, false, true},   // limiter off, +16 dB: the quiet sine clips too
      {6, 64, true, false},   // limiter on, +16 dB: the limiter takes the gain back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "limitermode " << c.mode << " level " << c.level);
    g_sets.limitermode = c.mode;
    g_sets.limiterlevel = c.level;
    g_state.level = 1.0;  // as the play loop sets it at song start
    std::vector<int16_t> got = PlayAll(path, 1);
    const double level = g_state.level.load();
    if (c.lowered) {
      EXPECT_LT(level, 1.0);
      EXPECT_GT(level, 0.0);
    } else {
      EXPECT_EQ(level, 1.0);
    }
    // The quiet part, from 1.5 s on.
    int16_t top = 0, bottom = 0;
    int step = 0;
    for (size_t i = 66150 * 2; i + 2 < got.size(); ++i) {
      top = std::max(top, got[i]);
      bottom = std::min(bottom, got[i]);
      step = std::max(step, std::abs(got[i + 2] - got[i]));
    }
    EXPECT_LT(step, 8000) << "a wrapped sample";
    EXPECT_EQ(top == 32767 && bottom == -32768, c.clipped) << top << " " << bottom;
    EXPECT_GT(top, 1000);
  }
}

// The reset request of the play loop: while the song plays its quiet part at the lowered
// level, level = 0.00123 gives the gain back on the next frame.
TEST_F(Mp3PlayTest, TheResetRequestRestoresTheFullLevel) {
  g_sets.limitermode = 6;
  StartHeld(Media("loudquiet_44100_2.mp3").path(), 1);
  ASSERT_TRUE(WaitUntil([] { return g_state.level.load() < 1.0; }));
  g_state.level = kLimiterResetLevel;
  DrainUntilEnded();
  EXPECT_EQ(g_state.level.load(), 1.0);
}

// The conversion to 16 bits: full scale and beyond are clipped to the end of the range,
// also the extremes of libmad's fixed point, where the dither sum must not wrap; the clip
// peak says by how much; other values stay within the shaped dither of 2 LSB.
TEST(Mp3Dither, ClipsAndDithersToSixteenBits) {
  struct Case {
    mad_fixed_t s;
    int lo, hi;
    bool peak;
  };
  const Case cases[] = {
      {0, -2, 2, false},
      {MAD_F_ONE / 2, 16382, 16386, false},
      {-MAD_F_ONE / 2, -16386, -16382, false},
      {MAD_F_ONE, 32767, 32767, true},
      {-MAD_F_ONE - 0x10000, -32768, -32768, true},
      {INT32_MAX, 32767, 32767, true},
      {INT32_MIN, -32768, -32768, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    DitherState d;
    for (int i = 0; i < 100; ++i) {
      int64_t peak = 0;
      int v = Mp3DitherSample(c.s, d, &peak);
      EXPECT_GE(v, c.lo);
      EXPECT_LE(v, c.hi);
      EXPECT_EQ(peak > 0, c.peak);
    }
  }
}

// A frame converts as its samples do one by one, left then right, in order: the same
// bytes, the same dither states carried to the next frame, the same clip peak; for
// quiet, loud and clipped frames, mono and stereo, with and without a peak to report.
TEST(Mp3Dither, AFrameConvertsAsItsSamplesOneByOne) {
  struct mad_pcm pcm = {};
  pcm.samplerate = 44100;
  pcm.length = 1152;
  for (unsigned short channels : {1, 2}) {
    for (bool withpeak : {false, true}) {
      SCOPED_TRACE(::testing::Message() << channels << " channels, peak " << withpeak);
      pcm.channels = channels;
      DitherState left, right, wantleft, wantright;
      int64_t peak = 0, wantpeak = 0;
      std::vector<uint8_t> got(1152 * 4), want(1152 * 4);
      // Frames of a quiet sweep, of one near full scale that clips now and then, of
      // libmad's extremes, the quiet one again after them, and one that comes as close
      // to full scale as a frame may without any sample that could clip.
      for (int frame = 0; frame < 5; ++frame) {
        for (unsigned c = 0; c < 2; ++c)
          for (unsigned i = 0; i < 1152; ++i) {
            const int64_t ramp = (static_cast<int64_t>(i) * 7919 + c * 500) % 4001 - 2000;
            const int64_t edge = MAD_F_ONE - (1 << 16);
            const int64_t v = frame == 0 || frame == 3 ? ramp * 1000
                              : frame == 1             ? ramp * 140000
                              : frame == 2 ? (i % 3 == 0 ? INT32_MAX : i % 3 == 1 ? INT32_MIN : ramp)
                                           : (i % 2 == 0 ? edge - 1 : -edge);
            pcm.samples[c][i] = static_cast<mad_fixed_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
          }
        ASSERT_EQ(Mp3ConvertFrame(pcm, got, left, right, withpeak ? &peak : nullptr), 1152u * channels * 2);
        size_t k = 0;
        for (unsigned i = 0; i < 1152; ++i)
          for (unsigned c = 0; c < channels; ++c) {
            const auto v = static_cast<uint16_t>(Mp3DitherSample(
                pcm.samples[c][i], c == 0 ? wantleft : wantright, withpeak ? &wantpeak : nullptr));
            want[k++] = static_cast<uint8_t>(v & 0xFF);
            want[k++] = static_cast<uint8_t>(v >> 8);
          }
        EXPECT_TRUE(std::equal(want.begin(), want.begin() + static_cast<long>(k), got.begin())) << frame;
        EXPECT_EQ(peak, wantpeak) << frame;
        for (auto [d, w] : {std::pair{&left, &wantleft}, std::pair{&right, &wantright}}) {
          EXPECT_EQ(d->e0, w->e0);
          EXPECT_EQ(d->e1, w->e1);
          EXPECT_EQ(d->e2, w->e2);
          EXPECT_EQ(d->r, w->r);
        }
      }
      EXPECT_EQ(withpeak, peak > 0);
    }
  }
  // A frame that does not fit the buffer is not converted.
  std::vector<uint8_t> small(100);
  DitherState a, b;
  EXPECT_EQ(Mp3ConvertFrame(pcm, small, a, b, nullptr), 0u);
}

// The gain of the level and of the limiter: every subband sample times the gain,
// rounded down and saturated, exactly as in 64-bit arithmetic, at the saturation
// bounds of each gain and around them, for the gains of the whole level range.
TEST(Mp3Scale, SamplesAreScaledAndSaturatedExactly) {
  std::vector<mad_fixed_t> gains = {MAD_F_ONE, 1, 0x0A000000, INT32_MAX, -MAD_F_ONE};
  for (int32_t level : {0, 20, 33, 40, 64}) gains.push_back(Mp3OptionsFrom(4, level).levelgain);
  for (mad_fixed_t g : gains) {
    SCOPED_TRACE(g);
    std::vector<mad_fixed_t> in = {0, 1, -1, MAD_F_ONE, -MAD_F_ONE, INT32_MAX, INT32_MIN};
    // The largest sample that does not saturate, in both directions, and its neighbours.
    const int64_t top = (int64_t{INT32_MAX} << 28) / g;
    for (int64_t edge : {top, -top, (int64_t{INT32_MIN} << 28) / g})
      for (int64_t d = -2; d <= 2; ++d) in.push_back(static_cast<mad_fixed_t>(std::clamp<int64_t>(edge + d, INT32_MIN, INT32_MAX)));
    uint32_t x = 12345;
    for (int i = 0; i < 1000; ++i) {
      x = x * 1664525u + 1013904223u;
      in.push_back(static_cast<mad_fixed_t>(x) >> (i % 8));
    }
    std::vector<mad_fixed_t> got = in;
    Mp3ScaleSamples(got, g);
    for (size_t i = 0; i < in.size(); ++i) {
      const int64_t want = std::clamp<int64_t>((int64_t{in[i]} * g) >> 28, INT32_MIN, INT32_MAX);
      ASSERT_EQ(got[i], want) << "sample " << in[i];
    }
  }
}

// The level as a gain: 0.5 dB a step around 32, clamped to +-16 dB, and 1.0 when the
// level is not applied (limitermode without 4).
TEST(Mp3Options, TheLevelGivesTheGain) {
  struct Case {
    int32_t mode, level;
    double gain;
  };
  const Case cases[] = {
      {6, 32, 1.0},  {4, 32, 1.0},  {2, 64, 1.0},  {6, 64, 6.3096}, {4, 70, 6.3096},
      {4, 0, 0.1585}, {4, -3, 0.1585}, {4, 34, 1.1220}, {4, 20, 0.5012},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << " " << c.level);
    Mp3Options o = Mp3OptionsFrom(c.mode, c.level);
    EXPECT_EQ(o.mode, c.mode);
    EXPECT_NEAR(o.levelgain / 268435456.0, c.gain, 1e-4);
  }
  EXPECT_EQ(Mp3OptionsFrom(6, 32).levelgain, MAD_F_ONE);
}

}  // namespace
