// The MPEG audio play function on the common decode loop, end to end: generated MP3 and
// MP2 songs from disk or the song memory through the output stage into the fake sound
// device, compared with an independent decoder's output; lengths, seeks, start marks,
// Repeat, the automatic limiter and the conversion to 16 bits.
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
#include "decoders/decoder_table.h"
#include "decoders/memfile.h"
#include "decoders/mp3_play.h"
#include "decoders/mp3_scan.h"
#include "engine/play_loop.h"
#include "engine/song_types.h"
#include "output/output.h"
#include "output/output_fixture.h"
#include "platform/locks.h"

namespace {

// Waits, a millisecond at a time, until done() holds; false after a minute (a hang).
template <typename Done>
bool WaitFor(Done done) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    svSleep(1);
  }
  return true;
}

bool ThreadEnded() { return (g_state.stop.load() & kStopThreadEnded) != 0; }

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

class Mp3PlayTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    g_sets.output = 0;
    g_sets.limitermode = 0;
    g_sets.limiterlevel = 32;
    g_abloop = 0;
    g_marka = 0;
    g_markbon = 0;
    g_markb = 100;
    g_state.mp3seek = -1;
    g_state.level = 1.0;
    dev_.autocomplete = true;
  }
  void TearDown() override {
    g_state.stop.fetch_or(kStopRequested);
    svThreadJoin();
    svOutputClose(0);
    OutputTest::TearDown();
  }

  // Sets the song record up for path, as the play loop does before it starts the thread.
  void Prepare(const std::string& path, int fromfile) {
    std::snprintf(g_state.path, sizeof g_state.path, "%s", path.c_str());
    g_state.type = GetSongType(g_state.path);
    g_state.fromfile = fromfile;
    g_state.duration = 0;
    g_state.position = 0;
    g_state.level = 1.0;
    g_state.stop = 0;
    if (fromfile == 0 && !memory_) {
      memory_ = std::make_unique<SongMemory>();
      memory_->AddFile(path);
    }
  }
  void Start() {
    const DecoderEntry& entry = DecoderForType(g_state.type);
    ASSERT_NE(entry.thread, nullptr);
    ASSERT_EQ(svThreadCreate(entry.thread, &g_state.thread, 0, kSvPriorityNormal), 0);
  }
  // Plays path to its end into a device of its own; the stereo samples it received.
  std::vector<int16_t> PlayAll(const std::string& path, int fromfile) {
    memory_.reset();
    FakeSoundDevice dev;
    dev.autocomplete = true;
    svSoundDeviceUse(&dev);
    Prepare(path, fromfile);
    Start();
    svThreadJoin();
    EXPECT_TRUE(ThreadEnded());
    svOutputClose(0);
    svSndChannelCloseAtExit();
    svSoundDeviceUse(&dev_);
    rate_ = dev.rate();
    return Samples(dev.stream());
  }
  static void ExpectSlotsFree() {
    for (int h = 1; h < kMemFileSlots; ++h) EXPECT_EQ(MemFileSlotForTest(h).inuse.load(), 0) << h;
  }

  std::unique_ptr<SongMemory> memory_;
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
      EXPECT_EQ(g_state.mp3seek.load(), -1);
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
  EXPECT_GE(songs, 14);
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
  ExpectSlotsFree();
}

}  // namespace
