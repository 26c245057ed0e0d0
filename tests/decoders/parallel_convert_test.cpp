// Two songs of different formats decoded and converted to WAV files at the same time,
// each on its own thread with its own decode session and its own file stage, as a
// conversion runs them: each file must be byte for byte the file the song gives when it
// is converted alone, and for a lossless 16- or 8-bit source the source's own samples
// (mono written twice, as stereo). Each session must report its own song's length, rate
// and channels, and end with nothing but its thread's end in its stop word.
#include <cmath>
#include <cstdint>
#include <latch>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "dsp/equalizer.h"
#include "play_thread_fixture.h"
#include "support/neutral_playback.h"
#include "support/neutral_settings.h"
#include "support/wav_sound.h"

namespace {

// One song of a case: its fixture, whether it is read from disk or from bytes the session
// alone holds, and whether its file must hold exactly the fixture's samples.
struct Song {
  const char* file;
  int fromfile;
  bool exact;
};

// What the conversion of one song left: the file and what its session reported.
struct Converted {
  std::vector<unsigned char> wav;
  int32_t duration = 0;
  int32_t samplerate = 0;
  int32_t channels = 0;
  uint32_t stop = 0;
};

// A session's output: its own file stage, and a meeting point that makes sure the songs
// overlap. A decode says it has begun at its first write, and at its flush waits until
// every other decode has begun too (or ended), so every song is still open when the
// others start. The wait sits at the end of the song, so that the decodes' work up to it
// is not ordered against the others' (ThreadSanitizer sees it as concurrent).
class MeetingOutput final : public DecodeOutput {
 public:
  MeetingOutput(OutputStage& stage, std::latch& begun) : stage_(stage), begun_(begun) {}
  int Open(DecodeSession& s) override { return stage_.Open(s); }
  int Write(DecodeSession& s, void* data, int len) override {
    const int result = stage_.Write(s, data, len);
    Begin();
    return result;
  }
  int Flush(DecodeSession& s) override {
    Begin();
    begun_.wait();
    return stage_.Flush(s);
  }
  int HandingOver() const override { return stage_.HandingOver(); }
  // Counts the decode as begun, once: at its first write, its flush and its thread's end
  // (so a decode that never writes holds no one up). The decode's thread.
  void Begin() {
    if (!said_) begun_.count_down();
    said_ = true;
  }

 private:
  OutputStage& stage_;
  std::latch& begun_;
  bool said_ = false;  // the decode's thread only
};

class ParallelConvertTest : public DecoderTest {
 protected:
  void SetUp() override {
    NeutralSettings();
    SetNeutralPlayback(&g_sets);
    DecoderTest::SetUp();
  }

  // Converts songs at once, each on a thread of its own with a fresh session and a file
  // stage of its own writing "<tag><n>.wav"; the threads start together.
  std::vector<Converted> ConvertTogether(std::span<const Song> songs, const std::string& tag) {
    const size_t n = songs.size();
    std::vector<std::unique_ptr<DecodeSession>> sessions;
    std::vector<std::unique_ptr<OutputStage>> stages;
    std::vector<std::unique_ptr<MeetingOutput>> outputs;
    std::vector<std::vector<unsigned char>> bytes(n);
    std::latch start(static_cast<std::ptrdiff_t>(n)), begun(static_cast<std::ptrdiff_t>(n));
    for (size_t i = 0; i < n; ++i) {
      auto s = std::make_unique<DecodeSession>();  // no marks: no Repeat
      ReadySession(*s, Media(songs[i].file).path(), songs[i].fromfile, bytes[i]);
      stages.push_back(std::make_unique<OutputStage>(
          OutputTarget::File(kOutputWav, home_ / (tag + std::to_string(i) + ".wav")),
          StageOwnerWords{}));
      EXPECT_EQ(stages[i]->SetUp(), 0);
      outputs.push_back(std::make_unique<MeetingOutput>(*stages[i], begun));
      s->output = outputs[i].get();
      EXPECT_NE(DecoderForType(s->type).thread, nullptr) << songs[i].file;
      sessions.push_back(std::move(s));
    }
    std::vector<std::thread> threads;
    for (size_t i = 0; i < n; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        DecoderForType(sessions[i]->type).thread(*sessions[i]);
        outputs[i]->Begin();
      });
    }
    for (std::thread& t : threads) t.join();

    std::vector<Converted> out(n);
    for (size_t i = 0; i < n; ++i) {
      OutputStage& stage = *stages[i];
      stage.Close(1);
      EXPECT_FALSE(stage.FileIsOpen());
      std::string failed;
      EXPECT_EQ(stage.TakeFileFailure(&failed), 0) << failed;
      out[i].wav = ReadBytes(stage.OutputFile());
      stage.TearDown();
      const DecodeSession& s = *sessions[i];
      out[i].duration = s.duration.load();
      out[i].samplerate = s.samplerate.load();
      out[i].channels = s.channels.load();
      out[i].stop = s.stop.load();
    }
    return out;
  }
};

TEST_F(ParallelConvertTest, TwoSongsConvertedAtOnceGiveTheFilesEachGivesAlone) {
  const struct Case {
    Song a, b;
    bool equalizer;  // the 31-band equalizer on, with both passes
  } cases[] = {
      {{"sine_s16_44100_2.flac", 0, true}, {"sine_22050_1.mp3", 1, false}, false},
      {{"sweep60_8000_1.ogg", 1, false}, {"sine_s16_44100_1.wav", 0, true}, false},
      {{"sine_44100_2.m4a", 0, false}, {"sine_44100_1.wma", 1, false}, false},
      {{"sine_s16_44100_2.wav", 1, true}, {"sweep_s24_48000_2.flac", 0, false}, false},
      {{"sine_s16_44100_2.wav", 1, true}, {"sweep_s24_48000_2.flac", 0, false}, true},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a.file) + (c.a.fromfile != 0 ? " disk" : " memory") + " with " +
                 c.b.file + (c.b.fromfile != 0 ? " disk" : " memory") +
                 (c.equalizer ? ", equalizer on" : ""));
    g_sets.eqflags = c.equalizer ? 1 | 4 | 8 : 0;
    g_sets.eqpreset = 0;
    EqPreset& preset = g_sets.eqpresets[0];
    for (int s = 0; s < kEqMaxBands; ++s)
      preset.bands[s] = c.equalizer ? 32 + int(20 * std::sin(s * 0.5)) : 32;
    preset.preamp = c.equalizer ? -4 : 0;

    const Song pair[] = {c.a, c.b};
    const std::string tag = "case" + std::to_string(run++);
    std::vector<Converted> alone;
    for (const Song& song : pair)
      alone.push_back(ConvertTogether(std::span(&song, 1), tag + "-alone-" + song.file).front());
    const std::vector<Converted> together = ConvertTogether(pair, tag + "-together-");

    for (size_t i = 0; i < 2; ++i) {
      const MediaFixture f = Media(pair[i].file);
      SCOPED_TRACE(f.file);
      const Converted& got = together[i];
      EXPECT_TRUE(got.wav == alone[i].wav)
          << got.wav.size() << " bytes beside the other song, " << alone[i].wav.size() << " alone";
      const std::vector<uint8_t> sound = WavSound(got.wav, f.rate);
      EXPECT_GT(sound.size(), 10000u);
      if (pair[i].exact) {
        const std::vector<uint8_t> source = StereoBytesOf(Expected16(f), f.channels);
        if (c.equalizer)
          EXPECT_FALSE(sound == source) << "the equalizer changes the sound";
        else
          EXPECT_TRUE(sound == source) << sound.size() << " bytes, the source " << source.size();
      }
      EXPECT_EQ(got.samplerate, f.rate);
      EXPECT_EQ(got.samplerate, alone[i].samplerate);
      EXPECT_EQ(got.channels, alone[i].channels);
      EXPECT_EQ(got.duration, alone[i].duration);
      EXPECT_NEAR(got.duration, f.frames * 1000 / f.rate, 300);
      EXPECT_EQ(got.stop, kStopThreadEnded);
    }
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

}  // namespace
