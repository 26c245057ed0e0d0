// Output stages of their own, as a conversion makes them: each writes one WAV file, two
// of them at once on two threads, and each file holds exactly what its stage alone
// would write; a file stage never touches the player's sound device.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <latch>
#include <thread>

#include "core/decode_session.h"
#include "dsp/equalizer.h"
#include "output/file_output.h"
#include "output/output.h"
#include "output/output_fixture.h"
#include "output/output_stage.h"
#include "support/wav_sound.h"

namespace {

constexpr int kChunk = 4608;  // bytes per write, as a decoder hands them

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Music-like 16-bit PCM of samples samples: two sines and noise, its own per seed.
std::vector<uint8_t> Music(size_t samples, uint32_t seed) {
  std::vector<uint8_t> pcm(samples * 2);
  for (size_t i = 0; i < samples; ++i) {
    seed = seed * 1664525u + 1013904223u;
    double t = double(i / 2) / 44100;
    int v = int(9000 * std::sin(2 * M_PI * (220 + seed % 3) * t) +
                5000 * std::sin(2 * M_PI * 2900 * t + double(i % 2))) +
            int(seed >> 22) - 512;
    pcm[2 * i] = uint8_t(v);
    pcm[2 * i + 1] = uint8_t(v >> 8);
  }
  return pcm;
}

// What the file of a mono song holds: every sample twice.
std::vector<uint8_t> Doubled(const std::vector<uint8_t>& mono) {
  std::vector<uint8_t> stereo;
  for (size_t i = 0; i + 1 < mono.size(); i += 2)
    stereo.insert(stereo.end(), {mono[i], mono[i + 1], mono[i], mono[i + 1]});
  return stereo;
}

// One song for a file stage: its PCM, rate and channels.
struct Song {
  std::vector<uint8_t> pcm;
  int rate = 44100;
  int channels = 2;
};

// Writes song through stage with a session of its own on the calling thread, as a
// conversion does: open, the chunks, the flush, the close. halfway runs between the two
// halves of the chunks.
void Convert(OutputStage& stage, const Song& song, const std::function<void()>& halfway = {}) {
  DecodeSession s;
  s.output = &stage;
  s.samplerate = song.rate;
  s.channels = song.channels;
  ASSERT_EQ(svOutputOpen(s), 1);
  const size_t half = song.pcm.size() / 2 / kChunk * kChunk;
  for (size_t off = 0; off < song.pcm.size(); off += kChunk) {
    if (off == half && halfway) halfway();
    std::vector<uint8_t> chunk(song.pcm.begin() + long(off),
                               song.pcm.begin() + long(std::min(song.pcm.size(), off + kChunk)));
    ASSERT_EQ(svOutputWrite(s, chunk.data(), int(chunk.size())), 0);
  }
  EXPECT_EQ(svOutputFlush(s), 0);
  stage.Close(0);
  EXPECT_FALSE(stage.FileIsOpen());
  EXPECT_EQ(s.stop.load(), 0u);
}

// The sound data of a WAV file, after checking its header says so much.
std::vector<uint8_t> WavData(const std::string& path, int rate) { return WavSound(ReadFile(path), rate); }

class FileStagesTest : public SongTest {
 protected:
  // A stage writing the WAV file name in the home folder.
  std::unique_ptr<OutputStage> WavStage(const std::string& name) {
    auto stage = std::make_unique<OutputStage>(OutputTarget::File(kOutputWav, home_ / name),
                                               StageOwnerWords{});
    EXPECT_EQ(stage->SetUp(), 0);
    return stage;
  }

  // Converts a to "a<n>.wav" and b to "b<n>.wav" at once on two threads, stage b opening
  // its song while stage a is half way through its own (b's open stages the equalizer
  // settings anew while a filters); returns the two files' sound.
  std::pair<std::vector<uint8_t>, std::vector<uint8_t>> ConvertTogether(const Song& a,
                                                                        const Song& b, int n) {
    std::unique_ptr<OutputStage> sa = WavStage("a" + std::to_string(n) + ".wav");
    std::unique_ptr<OutputStage> sb = WavStage("b" + std::to_string(n) + ".wav");
    std::latch ahalf(1), bopen(1);
    std::thread ta([&] {
      Convert(*sa, a, [&] {
        ahalf.count_down();
        bopen.wait();
      });
    });
    std::thread tb([&] {
      ahalf.wait();
      Convert(*sb, b, [&] { bopen.count_down(); });
    });
    ta.join();
    tb.join();
    return {WavData(sa->OutputFile(), a.rate), WavData(sb->OutputFile(), b.rate)};
  }
  // The sound of song converted by a stage alone.
  std::vector<uint8_t> ConvertAlone(const Song& song, const std::string& name) {
    std::unique_ptr<OutputStage> stage = WavStage(name);
    Convert(*stage, song);
    return WavData(stage->OutputFile(), song.rate);
  }
};

TEST_F(FileStagesTest, TwoStagesAtOnceWriteExactlyWhatEachIsGiven) {
  // Neither a whole number of blocks nor of chunks; the second song mono.
  const Song a{Music(2 * (7 * kSndBlockFrames + 1234), 1), 44100, 2};
  const Song b{Music(5 * kSndBlockFrames + 777, 2), 48000, 1};
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    auto [gota, gotb] = ConvertTogether(a, b, n);
    EXPECT_TRUE(gota == a.pcm) << gota.size() << " bytes, want " << a.pcm.size();
    EXPECT_TRUE(gotb == Doubled(b.pcm)) << gotb.size() << " bytes";
  }
}

// With the equalizer on each stage filters with its own history and with the gains for
// its own song's rate: a song that opens in one stage, staging the equalizer's settings
// again, leaves the other's filter as it was.
TEST_F(FileStagesTest, WithTheEqualizerEachFileIsAsItsStageAloneWritesIt) {
  g_sets.eqflags = 1 | 4 | 8;  // on, 31 bands, the second pass
  EqPreset& p = g_sets.eqpresets[0];
  for (int s = 0; s < kEqMaxBands; ++s) p.bands[s] = 32 + int(20 * std::sin(s * 0.5));
  p.preamp = -4;
  const Song a{Music(2 * 9 * kSndBlockFrames, 3), 44100, 2};
  const Song b{Music(2 * 6 * kSndBlockFrames + 10, 4), 22050, 2};
  const std::vector<uint8_t> alonea = ConvertAlone(a, "alone-a.wav");
  const std::vector<uint8_t> aloneb = ConvertAlone(b, "alone-b.wav");
  ASSERT_FALSE(alonea == a.pcm) << "the equalizer changes the sound";
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    auto [gota, gotb] = ConvertTogether(a, b, n);
    EXPECT_TRUE(gota == alonea);
    EXPECT_TRUE(gotb == aloneb);
  }
}

// The player holds the end of its song in the sound device; a conversion meanwhile
// leaves it there, and the player's next song at the same rate follows it without a gap.
class FileStageBesideThePlayerTest : public OutputTest {};

TEST_F(FileStageBesideThePlayerTest, LeavesTheHeldDeviceAlone) {
  std::vector<uint8_t> first = Pattern(size_t{kSndBlockBytes} * 2 + 400, 1);
  const std::vector<uint8_t> want1 = first;
  ASSERT_EQ(svOutputOpen(g_state), 1);
  svOutputWrite(g_state, first.data(), int(first.size()));
  ASSERT_EQ(svOutputFlush(g_state), 0);
  svOutputHold();
  ASSERT_EQ(dev_.queued(), 3);

  auto stage = std::make_unique<OutputStage>(OutputTarget::File(kOutputWav, home_ / "c.wav"),
                                             StageOwnerWords{});
  ASSERT_EQ(stage->SetUp(), 0);
  const Song song{Music(3 * kSndBlockFrames, 5), 44100, 2};
  Convert(*stage, song);
  EXPECT_TRUE(WavData(home_ / "c.wav", 44100) == song.pcm);
  stage.reset();
  EXPECT_EQ(dev_.queued(), 3);
  EXPECT_EQ(dev_.discarded(), 0);
  EXPECT_EQ(dev_.opens(), 1);
  EXPECT_EQ(dev_.closes(), 0);

  NewSong(44100);
  ASSERT_EQ(svOutputOpen(g_state), 1);
  std::vector<uint8_t> second = Pattern(1000, 7);
  const std::vector<uint8_t> want2 = second;
  svOutputWrite(g_state, second.data(), int(second.size()));
  ASSERT_EQ(svOutputFlush(g_state), 0);
  while (dev_.CompleteOne()) {
  }
  std::vector<uint8_t> want = want1;
  want.insert(want.end(), want2.begin(), want2.end());
  EXPECT_TRUE(dev_.stream() == want);
  EXPECT_EQ(dev_.opens(), 1);
}

}  // namespace
