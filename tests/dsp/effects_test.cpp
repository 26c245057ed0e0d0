// The pitch, tempo and speed stage: the effect values and run parameters from the
// settings, what the library does to a sine (pitch, length), every frame reaching the
// sound device and the WAV writer at the slowest speed, changes during a song, and a
// stopped song or switched-off stage leaving nothing behind for what follows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "dsp/effects.h"
#include "output/file_output.h"
#include "output/output.h"
#include "output/output_fixture.h"

namespace {

constexpr int kRate = 44100;

// Stereo 16-bit PCM: a sine of hz at amplitude amp in both channels.
std::vector<uint8_t> Sine(int frames, double hz, double amp = 12000) {
  std::vector<uint8_t> pcm(size_t(frames) * 4);
  for (int f = 0; f < frames; ++f) {
    auto s = static_cast<int16_t>(std::lround(amp * std::sin(2 * M_PI * hz * f / kRate)));
    std::memcpy(&pcm[size_t(f) * 4], &s, 2);
    std::memcpy(&pcm[size_t(f) * 4 + 2], &s, 2);
  }
  return pcm;
}

int16_t Left(const std::vector<uint8_t>& pcm, size_t frame) {
  int16_t s;
  std::memcpy(&s, &pcm[frame * 4], 2);
  return s;
}

// The frequency of the left channel from its rising zero crossings, over the middle
// half of the sound (away from the library's start and the drain's end).
double Frequency(const std::vector<uint8_t>& pcm) {
  const size_t frames = pcm.size() / 4;
  const size_t from = frames / 4, to = frames * 3 / 4;
  size_t first = 0, last = 0;
  int crossings = 0;
  for (size_t f = from + 1; f < to; ++f) {
    if (Left(pcm, f - 1) < 0 && Left(pcm, f) >= 0) {
      if (crossings == 0) first = f;
      last = f;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return double(crossings - 1) * kRate / double(last - first);
}

bool Silent(const std::vector<uint8_t>& pcm) {
  return std::all_of(pcm.begin(), pcm.end(), [](uint8_t b) { return b == 0; });
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The settings of the stage: flags and the four values.
void Effects(int32_t flags, int semitones = 24, int fine = 50, int tempo = 26, int speed = 26) {
  g_sets.effectflags = flags;
  g_sets.pitchsemitones = semitones;
  g_sets.pitchfine = fine;
  g_sets.tempo = tempo;
  g_sets.speed = speed;
  g_fxchanged = 1;  // as the play loop does at a song's start
}

class EffectsTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    dev_.autocomplete = true;  // the device plays every block at once
    g_fxchanged = 0;
  }

  // Plays pcm as one song as a decoder would (4608-byte chunks, then the flush at its
  // natural end) into the output type; returns what reached the device or the file's
  // sound data.
  std::vector<uint8_t> Play(const std::vector<uint8_t>& pcm, int type = 0) {
    g_sets.output = type;
    Stage().SetOutputFile(home_ / "song.wav");
    const size_t before = dev_.stream().size();
    NewSong(kRate);
    g_fxchanged = EffectsActive() ? 1 : 0;  // as the play loop does
    EXPECT_EQ(svOutputOpen(g_state), 1);
    Write(pcm);
    EXPECT_EQ(svOutputFlush(g_state), 0);
    svOutputClose(0);
    if (type == 0) {
      std::vector<uint8_t> all = dev_.stream();
      return {all.begin() + long(before), all.end()};
    }
    std::vector<uint8_t> f = ReadFile(Stage().OutputFile());
    EXPECT_GE(f.size(), 44u);
    return f.size() > 44 ? std::vector<uint8_t>(f.begin() + 44, f.end()) : std::vector<uint8_t>();
  }

  void Write(const std::vector<uint8_t>& pcm) {
    for (size_t off = 0; off < pcm.size() && g_state.stop == 0; off += 4608) {
      std::vector<uint8_t> chunk(pcm.begin() + long(off),
                                 pcm.begin() + long(std::min(pcm.size(), off + 4608)));
      svOutputWrite(g_state, chunk.data(), static_cast<int>(chunk.size()));
    }
  }

};

TEST(EffectValueTest, ValuesOfTheSettingsInSinglePrecision) {
  struct Case {
    int kind, semitones, fine, tempo, speed;
    float value;
  } cases[] = {
      {kEffectPitch, 24, 50, 0, 0, 0.0f},      {kEffectPitch, 36, 50, 0, 0, 12.0f},
      {kEffectPitch, 36, 100, 0, 0, 13.0f},    {kEffectPitch, 0, 0, 0, 0, -25.0f},
      {kEffectPitch, 27, 50, 0, 0, 3.0f},      {kEffectPitch, 24, 51, 0, 0, 0.02f},
      {kEffectTempo, 0, 0, 26, 0, 0.0f},       {kEffectTempo, 0, 0, 0, 0, -52.0f},
      {kEffectTempo, 0, 0, 76, 0, 100.0f},     {kEffectTempo, 0, 0, 51, 0, 50.0f},
      {kEffectTempo, 0, 0, 100, 0, 148.0f},    {kEffectSpeed, 0, 0, 0, 26, 0.0f},
      {kEffectSpeed, 0, 0, 99, 0, -52.0f},     {kEffectSpeed, 0, 0, 0, 100, 148.0f},
      {0, 48, 100, 100, 100, 0.0f},            {1, 48, 100, 100, 100, 0.0f},
      {16, 48, 100, 100, 100, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.semitones << " " << c.fine << " "
                                    << c.tempo << " " << c.speed);
    g_sets.pitchsemitones = c.semitones;
    g_sets.pitchfine = c.fine;
    g_sets.tempo = c.tempo;
    g_sets.speed = c.speed;
    EXPECT_FLOAT_EQ(EffectValue(c.kind), c.value);
  }
}

TEST_F(EffectsTest, RunParametersFollowTheSelectedEffectsWithinTheirLimits) {
  struct Case {
    int32_t flags;
    int semitones, fine, tempo, speed;
    RunParameters want;
  } cases[] = {
      // Only the selected effects count; the others are neutral.
      {kFxOn | kFxTempo, 36, 50, 51, 0, {50, 0, 0, 0, 0}},
      {kFxOn | kFxPitch, 27, 50, 51, 0, {0, 3, 0, 0, 0}},
      {kFxOn | kFxSpeed, 27, 50, 51, 0, {0, 0, -52, 0, 0}},
      {kFxOn | kFxEffectBits, 27, 75, 76, 76, {100, 3.5f, 100, 0, 0}},
      {kFxOn | kFxTempo | kFxLowQualTempo, 24, 50, 26, 26, {0, 0, 0, 1, 0}},
      {kFxOn | kFxSpeed | kFxNoAaFilter, 24, 50, 26, 26, {0, 0, 0, 0, 1}},
      // Values beyond the controls' ranges (a foreign settings file) are limited.
      {kFxOn | kFxEffectBits, 200, 50, 3000, -100, {5000, 60, -95, 0, 0}},
      {kFxOn | kFxEffectBits, -200, 50, -100, 3000, {-95, -60, 5000, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Effects(c.flags, c.semitones, c.fine, c.tempo, c.speed);
    ASSERT_EQ(Stage().Effects().Setup(2), 0);
    const RunParameters* p = Stage().Effects().Parameters();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->tempochange, c.want.tempochange);
    EXPECT_FLOAT_EQ(p->pitchshift, c.want.pitchshift);
    EXPECT_FLOAT_EQ(p->ratechange, c.want.ratechange);
    EXPECT_EQ(p->quickseek, c.want.quickseek);
    EXPECT_EQ(p->noaafilter, c.want.noaafilter);
  }
}

TEST_F(EffectsTest, InactiveStageLeavesTheSoundBitExact) {
  const std::vector<uint8_t> pcm = Sine(3 * kRate + 123, 440);
  // Effects off with every effect selected; Effects on with none selected.
  for (int32_t flags : {kFxEffectBits, kFxOn, kFxOn | kFxNoAaFilter | kFxLowQualTempo}) {
    SCOPED_TRACE(flags);
    Effects(flags, 36, 100, 0, 0);
    EXPECT_EQ(Play(pcm), pcm);
    EXPECT_EQ(Play(pcm, kOutputWav), pcm);
  }
}

TEST_F(EffectsTest, NeutralValuesPassThroughTheLibraryUnchangedInLength) {
  const std::vector<uint8_t> pcm = Sine(3 * kRate, 440);
  Effects(kFxOn | kFxEffectBits);
  const std::vector<uint8_t> out = Play(pcm, kOutputWav);
  EXPECT_NEAR(double(out.size()) / pcm.size(), 1.0, 0.002);
  EXPECT_NEAR(Frequency(out), 440, 2);
  EXPECT_FALSE(Logged("overrun"));
}

TEST_F(EffectsTest, PitchTempoAndSpeedChangeFrequencyAndLength) {
  const std::vector<uint8_t> pcm = Sine(4 * kRate, 440);
  struct Case {
    const char* what;
    int32_t flags;
    int semitones, fine, tempo, speed;
    double length;  // output length / input length
    double hz;
  } cases[] = {
      {"pitch +12", kFxOn | kFxPitch, 36, 50, 26, 26, 1.0, 880},
      {"pitch +12, fine +1", kFxOn | kFxPitch, 36, 100, 26, 26, 1.0, 440 * std::pow(2, 13 / 12.0)},
      {"tempo x2", kFxOn | kFxTempo, 24, 50, 76, 26, 0.5, 440},
      {"tempo x1.5, low quality", kFxOn | kFxTempo | kFxLowQualTempo, 24, 50, 51, 26, 1 / 1.5,
       440},
      {"speed x2", kFxOn | kFxSpeed, 24, 50, 26, 76, 0.5, 880},
      {"speed x0.48, no AA filter", kFxOn | kFxSpeed | kFxNoAaFilter, 24, 50, 26, 0, 1 / 0.48,
       440 * 0.48},
      // Unselected effects count as neutral, whatever their values.
      {"tempo x2 alone", kFxOn | kFxTempo, 0, 0, 76, 0, 0.5, 440},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Effects(c.flags, c.semitones, c.fine, c.tempo, c.speed);
    const std::vector<uint8_t> out = Play(pcm, kOutputWav);
    EXPECT_NEAR(double(out.size()) / pcm.size(), c.length, 0.003 * c.length);
    EXPECT_NEAR(Frequency(out), c.hz, c.hz * 0.005);
  }
}

TEST_F(EffectsTest, SlowestSpeedHandsEveryFrameOnToDeviceAndFile) {
  // At x0.48 a chunk gives out more than the stage's buffer holds; at tempo and speed
  // both at x0.48 more than four times the input.
  const std::vector<uint8_t> pcm = Sine(5 * kRate + 77, 440);
  for (int tempo : {26, 0}) {
    SCOPED_TRACE(tempo);
    Effects(kFxOn | kFxTempo | kFxSpeed, 24, 50, tempo, 0);
    const double factor = tempo == 0 ? 0.48 * 0.48 : 0.48;
    const double want = pcm.size() / 4 / factor;
    // The library's very first song after its instance is made starts at a slightly
    // different phase from every later one: a song is compared with a later song.
    EXPECT_NEAR(Play(pcm, kOutputWav).size() / 4, want, 2);
    const std::vector<uint8_t> played = Play(pcm);
    EXPECT_NEAR(played.size() / 4, want, 2);
    EXPECT_EQ(Play(pcm, kOutputWav), played) << "the same frames reach the WAV writer";
  }
  EXPECT_FALSE(Logged("overrun"));
}

TEST_F(EffectsTest, ChangeDuringASongAppliesFromTheNextChunk) {
  Effects(kFxOn | kFxTempo);
  NewSong(kRate);
  ASSERT_EQ(svOutputOpen(g_state), 1);
  Write(Sine(2 * kRate, 440));
  ASSERT_NE(Stage().Effects().Parameters(), nullptr);
  EXPECT_FLOAT_EQ(Stage().Effects().Parameters()->tempochange, 0);
  // The GUI thread's change: the setting, then the change flag.
  g_sets.tempo = 76;
  g_fxchanged = 1;
  EXPECT_FLOAT_EQ(Stage().Effects().Parameters()->tempochange, 0);
  Write(Sine(1152, 440));
  EXPECT_FLOAT_EQ(Stage().Effects().Parameters()->tempochange, 100);
  EXPECT_EQ(g_fxchanged, 0);
  Write(Sine(2 * kRate - 1152, 440));
  EXPECT_EQ(svOutputFlush(g_state), 0);
  svOutputClose(0);
  // 2 s as they were and 2 s at double tempo; what the library held at the change
  // (a fraction of a second) comes out at the new tempo.
  const std::vector<uint8_t> out = dev_.stream();
  EXPECT_NEAR(double(out.size()) / 4 / kRate, 3.0, 0.1);
  EXPECT_NEAR(Frequency(out), 440, 3);
}

TEST_F(EffectsTest, NothingOfAStoppedSongOrAnEarlierSettingPlaysLater) {
  const std::vector<uint8_t> loud = Sine(2 * kRate, 440);
  const std::vector<uint8_t> silence(size_t(kRate) * 4);
  {
    SCOPED_TRACE("Stop mid-song, then the next song");
    Effects(kFxOn | kFxTempo | kFxSpeed, 24, 50, 0, 0);
    NewSong(kRate);
    ASSERT_EQ(svOutputOpen(g_state), 1);
    Write(loud);
    g_state.stop = 1;  // Stop: no drain
    g_stopall = 1;
    EXPECT_NE(svOutputFlush(g_state), 0);
    svOutputClose(0);
    const std::vector<uint8_t> next = Play(silence);
    EXPECT_NEAR(double(next.size()) / silence.size(), 1 / (0.48 * 0.48), 0.01);
    EXPECT_TRUE(Silent(next));
  }
  {
    SCOPED_TRACE("Effects off and on again during a song");
    Effects(kFxOn | kFxSpeed, 24, 50, 26, 0);
    NewSong(kRate);
    const size_t before = dev_.stream().size();
    ASSERT_EQ(svOutputOpen(g_state), 1);
    Write(loud);
    g_sets.effectflags = kFxSpeed;  // off: the sound passes as it is
    Write(silence);
    g_sets.effectflags = kFxOn | kFxSpeed;  // on again
    g_fxchanged = 1;
    Write(silence);
    EXPECT_EQ(svOutputFlush(g_state), 0);
    svOutputClose(0);
    std::vector<uint8_t> out = dev_.stream();
    out.erase(out.begin(), out.begin() + long(before));
    // The sine ends where the stage was switched off; what the library still held of it
    // is gone, not played after the silence.
    const size_t sine = size_t(loud.size() / 0.48);
    ASSERT_GT(out.size(), sine);
    EXPECT_TRUE(Silent({out.begin() + long(sine), out.end()}));
    EXPECT_NEAR(double(out.size() - sine) / 4 / kRate, 1 + 1 / 0.48, 0.15);
  }
}

TEST_F(EffectsTest, BadParametersAreRefusedAndLogged) {
  Effects(kFxOn | kFxTempo);
  uint8_t in[16] = {}, out[16];
  int cap = sizeof out;
  struct Case {
    const uint8_t* in;
    int inbytes;
    uint8_t* out;
    int* outbytes;
  } cases[] = {
      {in, 16, nullptr, &cap}, {in, 16, out, nullptr}, {nullptr, 16, out, &cap},
      {in, -4, out, &cap},     {nullptr, 0, nullptr, &cap},
  };
  for (const Case& c : cases) {
    cap = sizeof out;
    EXPECT_EQ(Stage().Effects().Apply(c.in, c.inbytes, c.out, c.outbytes), 1);
    if (c.outbytes != nullptr) {
      EXPECT_EQ(*c.outbytes, 0);
    }
  }
  EXPECT_TRUE(Logged("ApplyEffects bad params"));
  EXPECT_EQ(Stage().Effects().Receive(nullptr, &cap), 1);
  EXPECT_TRUE(Logged("ReceiveEffects bad params"));
}

}  // namespace
