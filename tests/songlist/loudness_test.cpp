// The loudness scan and its cache. The songs are 16-bit WAV files of a 997 Hz sine made
// here: BS.1770 weighs a sine of that frequency by almost exactly 0 dB, so a stereo sine
// of peak level L dBFS in both channels reads L LUFS, a mono one (one channel) L - 3.01.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "lists_fixture.h"
#include "settings/loudness_cache.h"
#include "songlist/loudness_scan.h"

namespace {

// A WAV file of seconds of a 997 Hz sine at dbfs peak, 16 bits, rate Hz.
std::string SineWav(double dbfs, int channels, double seconds, int rate = 44100) {
  const double amp = 32767.0 * std::pow(10.0, dbfs / 20.0);
  const int64_t frames = static_cast<int64_t>(seconds * rate);
  std::string data;
  for (int64_t i = 0; i < frames; ++i) {
    const auto v = static_cast<int16_t>(std::lround(amp * std::sin(2 * M_PI * 997.0 * i / rate)));
    for (int c = 0; c < channels; ++c) {
      data.push_back(static_cast<char>(v & 0xFF));
      data.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
  }
  auto u32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto u16 = [](uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
  const uint32_t block = static_cast<uint32_t>(channels) * 2;
  return "RIFF" + u32(static_cast<uint32_t>(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) +
         u16(static_cast<uint32_t>(channels)) + u32(static_cast<uint32_t>(rate)) +
         u32(static_cast<uint32_t>(rate) * block) + u16(block) + u16(16) + "data" +
         u32(static_cast<uint32_t>(data.size())) + data;
}

class LoudnessTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    LoudnessCacheForget();
  }
  void TearDown() override {
    LoudnessCacheForget();
    ListsTest::TearDown();
  }
  std::string Song(const std::string& name, double dbfs, int channels, double seconds = 3) {
    const std::string path = Home("songs/" + name);
    Write(path, SineWav(dbfs, channels, seconds));
    return path;
  }
  static LoudnessResult Scan(const std::vector<std::string>& paths) {
    std::atomic<bool> cancel{false};
    return ScanLoudness(paths, cancel, nullptr);
  }
};

// Each song's loudness, peak and gain, alone; the levels are known from the signal.
TEST_F(LoudnessTest, SineSongsReadTheirKnownLoudness) {
  struct Case {
    double dbfs;
    int channels;
    double lufs;
  };
  const Case cases[] = {{-20, 2, -20.0}, {-30, 2, -30.0}, {-20, 1, -23.01}, {-6, 2, -6.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dbfs) + " dBFS, channels " + std::to_string(c.channels));
    const std::string path = Song("sine.wav", c.dbfs, c.channels);
    const LoudnessResult r = Scan({path});
    ASSERT_EQ(r.tracks.size(), 1u);
    const TrackLoudness& t = r.tracks[0];
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.path, path);
    EXPECT_NEAR(t.loudness, c.lufs, 0.1);
    EXPECT_NEAR(t.gain, -18.0 - t.loudness, 1e-9);
    EXPECT_NEAR(t.peak, std::pow(10.0, c.dbfs / 20.0), 0.01 * std::pow(10.0, c.dbfs / 20.0) + 1e-4);
    EXPECT_NEAR(t.seconds, 3.0, 0.01);
    EXPECT_TRUE(r.albumok);
    EXPECT_NEAR(r.albumloudness, t.loudness, 1e-6);
    EXPECT_FALSE(r.cancelled);
  }
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

// The album loudness is that of the songs' blocks together (the power mean of -20 and
// -30 LUFS, both above the relative gate), not the mean of the songs' figures; a song
// that cannot be decoded is reported and counts for nothing.
TEST_F(LoudnessTest, AlbumOverAllMeasuredSongs) {
  const std::string loud = Song("loud.wav", -20, 2);
  const std::string quiet = Song("quiet.wav", -30, 2);
  const std::string broken = Home("songs/broken.wav");
  Write(broken, "RIFF junk that is no WAV file");
  const std::string missing = Home("songs/missing.flac");
  const LoudnessResult r = Scan({loud, broken, quiet, missing});
  ASSERT_EQ(r.tracks.size(), 4u);
  EXPECT_TRUE(r.tracks[0].ok);
  EXPECT_FALSE(r.tracks[1].ok);
  EXPECT_TRUE(r.tracks[2].ok);
  EXPECT_FALSE(r.tracks[3].ok);
  ASSERT_TRUE(r.albumok);
  EXPECT_NEAR(r.albumloudness, 10 * std::log10((0.01 + 0.001) / 2), 0.1);  // -22.6
  EXPECT_NEAR(r.albumgain, -18.0 - r.albumloudness, 1e-9);
  EXPECT_DOUBLE_EQ(r.albumpeak, r.tracks[0].peak);
  EXPECT_TRUE(LogHas(broken));
  EXPECT_TRUE(LogHas(missing));
}

// Cancelled after the first song (from the progress of the scan's thread): the scan
// ends there, keeps what it measured whole and gives no album figures.
TEST_F(LoudnessTest, CancelEndsTheScanEarly) {
  const std::vector<std::string> paths = {Song("a.wav", -20, 2), Song("b.wav", -20, 2, 20),
                                          Song("c.wav", -20, 2)};
  std::atomic<bool> cancel{false};
  std::vector<int> seen;
  const LoudnessResult r = ScanLoudness(paths, cancel, [&](int done, int total) {
    EXPECT_EQ(total, 3);
    seen.push_back(done);
    cancel = true;
  });
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.albumok);
  ASSERT_EQ(r.tracks.size(), 1u);
  EXPECT_TRUE(r.tracks[0].ok);
  EXPECT_EQ(seen, std::vector<int>{1});

  // On its own thread: cancelled while the long song decodes.
  LoudnessScanThread thread;
  std::atomic<int> progressed{0};
  std::atomic<bool> ended{false};
  LoudnessResult got;
  ASSERT_TRUE(thread.Start({paths[1], paths[2]}, [&](int, int) { ++progressed; },
                           [&](LoudnessResult res) {
                             got = std::move(res);
                             ended = true;
                           }));
  EXPECT_FALSE(thread.Start({}, nullptr, nullptr));  // one scan at a time
  thread.Cancel();
  thread.Join();
  EXPECT_TRUE(ended.load());
  EXPECT_TRUE(got.cancelled);
  EXPECT_LE(progressed.load(), 1);
  EXPECT_FALSE(thread.Started());

  // The thread form runs to the end as the direct one does.
  ASSERT_TRUE(thread.Start({paths[0], paths[2]}, nullptr,
                           [&](LoudnessResult res) { got = std::move(res); }));
  thread.Join();
  EXPECT_FALSE(got.cancelled);
  EXPECT_TRUE(got.albumok);
  EXPECT_NEAR(got.albumloudness, -20.0, 0.1);
}

// ---- The cache --------------------------------------------------------------------

LoudnessEntry Entry(const std::string& path, double gain) {
  LoudnessEntry e;
  EXPECT_TRUE(LoudnessFileStamp(path.c_str(), &e.size, &e.mtime)) << path;
  e.trackgain = gain;
  e.trackpeak = 0.1;
  e.albumgain = gain - 1.25;
  e.albumpeak = 0.3162277660168379;
  return e;
}

// Written and read back exactly, a path with tabs and spaces included; looked up
// through a fresh reading of the file; a song changed since is stale; the song files
// are not touched.
TEST_F(LoudnessTest, CacheRoundTripAndStaleEntries) {
  const std::string plain = Song("plain.wav", -20, 2);
  const std::string odd = Song("a\tb  c.wav", -30, 2);
  const std::string before = Read(plain);
  LoudnessEntries entries = {{plain, Entry(plain, 2.0)}, {odd, Entry(odd, 12.07)}};
  ASSERT_EQ(StoreLoudness(entries), 0);
  EXPECT_EQ(LoudnessCachePath(), Home("svloudness.txt"));

  LoudnessEntries back;
  ASSERT_EQ(ReadLoudnessFile(LoudnessCachePath(), &back), 0);
  ASSERT_EQ(back.size(), 2u);
  for (const auto& [path, e] : entries) {
    SCOPED_TRACE(path);
    ASSERT_EQ(back.count(path), 1u);
    const LoudnessEntry& b = back[path];
    EXPECT_EQ(b.size, e.size);
    EXPECT_EQ(b.mtime, e.mtime);
    EXPECT_EQ(b.trackgain, e.trackgain);
    EXPECT_EQ(b.trackpeak, e.trackpeak);
    EXPECT_EQ(b.albumgain, e.albumgain);
    EXPECT_EQ(b.albumpeak, e.albumpeak);
  }

  LoudnessCacheForget();
  LoudnessEntry got;
  ASSERT_TRUE(CachedLoudness(odd.c_str(), &got));
  EXPECT_EQ(got.trackgain, 12.07);
  EXPECT_FALSE(CachedLoudness(Home("songs/other.wav").c_str(), &got));

  // Same size, another time; then another size.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, plain.c_str(), times, 0), 0);
  EXPECT_FALSE(CachedLoudness(plain.c_str(), &got));
  Write(odd, SineWav(-30, 2, 2));
  EXPECT_FALSE(CachedLoudness(odd.c_str(), &got));
  EXPECT_EQ(Read(plain), before);
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

// Lines that do not read as entries are skipped, all counted in one log line; a
// missing file is an empty cache; a write that dies before its rename leaves the old
// file whole.
TEST_F(LoudnessTest, CacheFileToleratesBadLinesAndHalfWrites) {
  const std::string cache = Home("svloudness.txt");
  Write(cache,
        "# comment\n"
        "100\t5\t1.5\t0.5\t2.5\t0.75\t/good/one.mp3\n"
        "\n"
        "100\t5\t1.5\t0.5\t2.5\t0.75\n"              // no path
        "x\t5\t1.5\t0.5\t2.5\t0.75\t/bad/size\n"     // not a number
        "100\t5\t1.5e\t0.5\t2.5\t0.75\t/bad/gain\n"  // trailing junk
        "100\t5\tnan\t0.5\t2.5\t0.75\t/bad/nan\n"
        "-1\t5\t1.5\t0.5\t2.5\t0.75\t/bad/negative\n"
        "just words\r\n"
        "200\t6\t-3\t1.25\t-4\t1.5\t/good/two words.ogg\r\n");
  LoudnessEntries got;
  ASSERT_EQ(ReadLoudnessFile(cache, &got), 0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got["/good/one.mp3"].albumpeak, 0.75);
  EXPECT_EQ(got["/good/two words.ogg"].trackgain, -3);
  EXPECT_EQ(got["/good/two words.ogg"].size, 200);
  EXPECT_EQ(LogCount("ReadLoudnessFile skipped 6 bad lines in '" + cache + "'"), 1);
  EXPECT_EQ(LogLines().size(), 1u);

  EXPECT_EQ(ReadLoudnessFile(Home("none.txt"), &got), 0);
  EXPECT_TRUE(got.empty());

  const std::string old = Read(cache);
  ReplacingFileStopBeforeRenameForTest(true);
  EXPECT_EQ(WriteLoudnessFile(cache, {{"/x.wav", LoudnessEntry{}}}), 1);
  ReplacingFileStopBeforeRenameForTest(false);
  EXPECT_EQ(Read(cache), old);
}

}  // namespace
