// The equalizer against a straightforward single-precision filter bank written from its
// band tables and filter equations (within 1 LSB), against the double-precision transfer function of the bank
// (within 0.1 dB at every band centre), and its gains per sample rate.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <thread>
#include <vector>

#include "dsp/equalizer.h"
#include "core/player_state.h"
#include "output/output_fixture.h"

namespace {

// The filter bank exactly as designed: per band and channel, in order.
class ReferenceEq {
 public:
  ReferenceEq(int bands, bool extra, int rate = 44100) : n_(bands), extra_(extra) {
    table_ = bands == 31 ? kEqTable31 : kEqTable10;
    for (int b = 0; b < n_; ++b) gain_[b] = EqStagedGainForTest(b, rate);
  }
  void SetExtra(bool on) { extra_ = on; }
  void Process(int16_t* p, int frames) {
    for (int f = 0; f < frames; ++f) {
      for (int c = 0; c < 2; ++c) {
        int16_t in = p[2 * f + c];
        float x = in;
        float out = 0;
        for (int b = 0; b < n_; ++b) out = out + Band(h1_[b][c], b, x) * gain_[b];
        if (extra_)
          for (int b = 0; b < n_; ++b) out = out + Band(h2_[b][c], b, out) * gain_[b];
        out = out + static_cast<float>(in >> 2);
        p[2 * f + c] = static_cast<int16_t>(std::clamp(std::lrint(out), -32768L, 32767L));
      }
      i_ = (i_ + 1) % 3;
      j_ = (j_ + 1) % 3;
      k_ = (k_ + 1) % 3;
    }
  }

 private:
  struct History {
    float x[3] = {};
    float y[3] = {};
  };
  float Band(History& h, int b, float x) {
    const EqBand& t = table_[b];
    h.x[i_] = x;
    float y = t.alpha * (x - h.x[k_]) + t.gamma * h.y[j_] - t.beta * h.y[k_];
    h.y[i_] = y;
    return y;
  }
  const EqBand* table_;
  int n_;
  bool extra_;
  float gain_[kEqMaxBands] = {};
  History h1_[kEqMaxBands][2];
  History h2_[kEqMaxBands][2];
  int i_ = 0, j_ = 2, k_ = 1;
};

// Loud music-like stereo signal with full-scale peaks (both ends of the range).
std::vector<int16_t> Signal(int frames, uint32_t seed = 7) {
  std::vector<int16_t> s(size_t(frames) * 2);
  for (int f = 0; f < frames; ++f) {
    seed = seed * 1664525u + 1013904223u;
    double t = f / 44100.0;
    double v = 14000 * std::sin(2 * M_PI * 97 * t) + 9000 * std::sin(2 * M_PI * 1234 * t) +
               6000 * std::sin(2 * M_PI * 9000 * t) + double(int(seed >> 20) - 2048);
    s[2 * f] = int16_t(std::clamp(v * 1.1, -32768.0, 32767.0));
    s[2 * f + 1] = int16_t(std::clamp(-v * 0.7 + 3000 * std::sin(2 * M_PI * 60 * t), -32768.0,
                                      32767.0));
  }
  s[0] = -32768;
  s[1] = 32767;
  return s;
}

class EqualizerTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    g_sets.eqflags = 1;
    g_sets.eqpreset = 0;
  }
  // Preset 0 with varied bands: a smile curve with some steps, and a preamp.
  void VariedPreset(int preset = 0, int tilt = 0) {
    EqPreset& p = g_sets.eqpresets[preset];
    for (int s = 0; s < kEqMaxBands; ++s)
      p.bands[s] = std::clamp(32 + int(18 * std::cos(s * 0.35)) + (s % 4) * 3 - 4 + tilt, 0, 64);
    p.preamp = -3;
  }
  // The equalizer set up as a song at g_state's rate begins.
  void Setup(int bands, bool extra) {
    g_sets.eqflags = 1 | (bands == 31 ? 4 : 0) | (extra ? 8 : 0);
    EqSetup(bands, 1, extra);
    ASSERT_EQ(EqDoParamChange(), 0);
    run_.SongStart(g_state.samplerate.load());
  }
  EqRun run_;
};

// Both kernels: the 256-bit one where the processor has it, and the 128-bit one.
TEST_F(EqualizerTest, MatchesTheStraightforwardFilterBankWithin1Lsb) {
  VariedPreset();
  struct Case {
    int bands;
    bool extra;
    int rate;
    bool portable;
  };
  for (Case c : {Case{31, false, 44100, false}, Case{31, true, 44100, false},
                 Case{10, false, 44100, false}, Case{10, true, 22050, false},
                 Case{31, true, 8000, false}, Case{31, false, 44100, true},
                 Case{31, true, 44100, true}, Case{10, true, 48000, true}}) {
    SCOPED_TRACE(testing::Message() << c.bands << " bands, extra " << c.extra << ", " << c.rate
                                    << (c.portable ? ", 128-bit kernel" : ""));
    EqUsePortableKernelForTest(c.portable);
    NewSong(c.rate);
    Setup(c.bands, c.extra);
    ReferenceEq ref(c.bands, c.extra, c.rate);
    std::vector<int16_t> in = Signal(kSndBlockFrames * 8);
    std::vector<int16_t> got = in, want = in;
    int differ = 0;
    for (int off = 0; off < int(in.size()); off += kSndBlockFrames * 2) {
      run_.Process(got.data() + off, kSndBlockBytes);
      ref.Process(want.data() + off, kSndBlockFrames);
    }
    for (size_t s = 0; s < in.size(); ++s) {
      ASSERT_LE(std::abs(got[s] - want[s]), 1) << "sample " << s;
      differ += got[s] != want[s];
    }
    // Summing the bands in another order moves a few samples across a rounding edge.
    std::printf("%d bands, extra %d, %d Hz%s: %d of %zu samples differ by 1\n", c.bands,
                c.extra, c.rate, c.portable ? ", 128-bit" : "", differ, in.size());
    EXPECT_LT(differ, int(in.size()) / 20);
  }
  EqUsePortableKernelForTest(false);
}

// "EqExtra" switched during a song: the next block runs the second pass, with the
// history of the first pass carried on.
TEST_F(EqualizerTest, ExtraSwitchAppliesFromTheNextBlockAndKeepsTheHistory) {
  VariedPreset();
  Setup(31, false);
  ReferenceEq ref(31, false), plain(31, false);
  std::vector<int16_t> in = Signal(kSndBlockFrames * 2);
  std::vector<int16_t> got = in, want = in, without = in;
  run_.Process(got.data(), kSndBlockBytes);
  ref.Process(want.data(), kSndBlockFrames);
  plain.Process(without.data(), kSndBlockFrames);
  EqSetExtra(1);
  EXPECT_EQ(g_sets.eqflags & 8, 8);
  ref.SetExtra(true);
  run_.Process(got.data() + kSndBlockFrames * 2, kSndBlockBytes);
  ref.Process(want.data() + kSndBlockFrames * 2, kSndBlockFrames);
  plain.Process(without.data() + kSndBlockFrames * 2, kSndBlockFrames);
  int changed = 0;
  for (size_t s = 0; s < in.size(); ++s) {
    ASSERT_LE(std::abs(got[s] - want[s]), 1) << s;
    changed += std::abs(got[s] - without[s]) > 1;
  }
  EXPECT_GT(changed, kSndBlockFrames) << "the second pass changes the sound";
}

// The transfer function of the bank: bands H_b(z) = alpha (1 - z^-2) /
// (1 - gamma z^-1 + beta z^-2); sum S = sum g_b H_b; with the second pass each band
// multiplies the running sum by (1 + g_b H_b); the dry path adds a quarter.
double ModelGainDb(int bands, bool extra, double freq, int rate) {
  const EqBand* t = bands == 31 ? kEqTable31 : kEqTable10;
  std::complex<double> z1 = std::polar(1.0, -2 * M_PI * freq / rate);
  std::complex<double> sum = 0;
  std::complex<double> h[kEqMaxBands];
  for (int b = 0; b < bands; ++b) {
    h[b] = double(t[b].alpha) * (1.0 - z1 * z1) /
           (1.0 - double(t[b].gamma) * z1 + double(t[b].beta) * z1 * z1);
    sum += double(EqStagedGainForTest(b, rate)) * h[b];
  }
  if (extra)
    for (int b = 0; b < bands; ++b) sum *= 1.0 + double(EqStagedGainForTest(b, rate)) * h[b];
  return 20 * std::log10(std::abs(sum + 0.25));
}

// The level of a sine through run, from a least-squares fit over whole periods after the
// filters have settled.
double MeasuredGainDb(EqRun& run, double freq, int rate, double amplitude) {
  int settle = rate;  // one second
  int periods = std::max(20, int(std::ceil(0.3 * freq)));
  int n = int(std::lround(periods * rate / freq));
  std::vector<int16_t> s(size_t(settle + n) * 2);
  for (size_t f = 0; f < s.size() / 2; ++f) {
    auto v = int16_t(std::lround(amplitude * std::sin(2 * M_PI * freq * double(f) / rate)));
    s[2 * f] = s[2 * f + 1] = v;
  }
  for (size_t off = 0; off < s.size(); off += kSndBlockFrames * 2) {
    size_t frames = std::min<size_t>(kSndBlockFrames, (s.size() - off) / 2);
    run.Process(s.data() + off, int(frames * 4));
  }
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
  for (int f = settle; f < settle + n; ++f) {
    double w = 2 * M_PI * freq * f / rate;
    double si = std::sin(w), co = std::cos(w), y = s[2 * size_t(f)];
    ss += si * si, sc += si * co, cc += co * co, ys += y * si, yc += y * co;
  }
  double det = ss * cc - sc * sc;
  double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  return 20 * std::log10(std::hypot(a, b) / amplitude);
}

TEST_F(EqualizerTest, ResponseAtTheBandCentresFollowsTheModelWithin0_1dB) {
  VariedPreset();
  struct Case {
    int bands;
    bool extra;
    int rate;
  };
  for (Case c : {Case{31, false, 44100}, Case{31, true, 44100}, Case{10, false, 48000},
                 Case{10, true, 22050}}) {
    SCOPED_TRACE(testing::Message() << c.bands << " bands, extra " << c.extra << ", " << c.rate);
    NewSong(c.rate);
    const EqBand* t = c.bands == 31 ? kEqTable31 : kEqTable10;
    for (int b = 0; b < c.bands; ++b) {
      // The tables hold the 44100 Hz design; at another rate each filter sits at
      // centre x rate / 44100.
      double freq = t[b].centre * c.rate / 44100.0;
      if (freq >= c.rate / 2.0) continue;
      Setup(c.bands, c.extra);
      double model = ModelGainDb(c.bands, c.extra, freq, c.rate);
      // Keep the output below full scale so nothing clips.
      double amplitude = std::min(8000.0, 20000.0 / std::pow(10.0, model / 20));
      EXPECT_NEAR(MeasuredGainDb(run_, freq, c.rate, amplitude), model, 0.1) << "band " << b;
    }
  }
}

TEST_F(EqualizerTest, FlatPresetGivesAboutAQuarterOfTheLevel) {
  for (int bands : {10, 31}) {
    Setup(bands, false);
    EXPECT_FLOAT_EQ(EqStagedGainForTest(0), 1.0f * 0.19508755f - 0.2f);
    double db = MeasuredGainDb(run_, 1000, 44100, 30000);
    EXPECT_NEAR(db, -12.3, 0.15) << bands;
    EXPECT_NEAR(db, ModelGainDb(bands, false, 1000, 44100), 0.05) << bands;
  }
}

// A tag per slot (value v at slot v, so slot s gives -16 + 0.5 s dB) shows which slider
// each filter gets at each rate.
TEST_F(EqualizerTest, SliderValuesMoveAcrossTheBandsWithTheRate) {
  const std::pair<int, int> shifts[] = {{48000, 0},  {44100, 0},  {39290, 0},  {39289, -1},
                                        {32000, -1}, {24000, -3}, {22050, -3}, {16000, -4},
                                        {12000, -6}, {11025, -6}, {8000, -7}};
  for (auto [rate, shift] : shifts) EXPECT_EQ(EqRateShift(rate), shift) << rate;
  for (int s = 0; s < kEqMaxBands; ++s) g_sets.eqpresets[0].bands[s] = s;
  g_sets.eqpresets[0].preamp = 2;
  auto gain_of_slot = [](int slot) {
    return float(std::pow(10.0, (-16 + 0.5 * slot + 2) * 0.05) * double(0.19508755f) -
                 double(0.2f));
  };
  struct Case {
    int rate;
    int bands;
    int (*slot)(int band);
  };
  const Case cases[] = {
      {44100, 31, [](int b) { return b; }},
      {8000, 31, [](int b) { return std::max(0, b - 7); }},
      {22050, 31, [](int b) { return std::max(0, b - 3); }},
      {44100, 10, [](int b) { return 2 + 3 * b; }},
      {22050, 10, [](int b) { return 2 + 3 * std::max(0, b - 1); }},
  };
  for (const Case& c : cases) {
    NewSong(c.rate);
    Setup(c.bands, false);
    for (int b = 0; b < c.bands; ++b)
      EXPECT_FLOAT_EQ(EqStagedGainForTest(b, c.rate), gain_of_slot(c.slot(b)))
          << c.rate << " Hz, " << c.bands << " bands, filter " << b;
  }
}

TEST_F(EqualizerTest, BadPresetOrEqualizerOffKeepsTheGains) {
  VariedPreset();
  Setup(31, false);
  float before = EqStagedGainForTest(5);
  g_sets.eqpresets[0].preamp = 10;
  g_sets.eqpreset = 16;
  EXPECT_EQ(EqDoParamChange(), 1);
  EXPECT_TRUE(Logged("EqDoParamChange eqpreset=17"));
  g_sets.eqpreset = 0;
  g_sets.eqflags = 0;
  EXPECT_EQ(EqDoParamChange(), 0);
  EXPECT_EQ(EqStagedGainForTest(5), before);
  // A band value outside 0..64 counts as 0 dB.
  EXPECT_EQ(EqDbFromIndex(65), 0.0);
  EXPECT_EQ(EqDbFromIndex(-1), 0.0);
  EXPECT_EQ(EqDbFromIndex(64), 16.0);
}

TEST_F(EqualizerTest, TrailingPartialFrameIsLeftUntouched) {
  Setup(10, true);
  std::vector<int16_t> s = Signal(101);
  auto* bytes = reinterpret_cast<uint8_t*>(s.data());
  std::vector<uint8_t> copy(bytes, bytes + 404);
  EXPECT_EQ(run_.Process(s.data(), 403), 403);
  EXPECT_EQ(0, std::memcmp(bytes + 400, copy.data() + 400, 4));
  EXPECT_NE(0, std::memcmp(bytes, copy.data(), 400));
}

TEST_F(EqualizerTest, RoundToSampleRoundsHalvesToEvenAndSaturates) {
  const std::pair<float, int> cases[] = {
      {0.5f, 0},       {1.5f, 2},        {2.5f, 2},      {-0.5f, 0},         {-1.5f, -2},
      {-2.4f, -2},     {32766.6f, 32767}, {32767.5f, 32767}, {40000.f, 32767}, {-32768.4f, -32768},
      {-40000.f, -32768}, {1e9f, 32767},  {-1e9f, -32768}, {123.49f, 123},
  };
  for (auto [v, want] : cases) EXPECT_EQ(RoundToSample(v), want) << v;
}

// Parameter changes from the GUI thread while the play thread filters: every block is
// filtered wholly with the old or wholly with the new gains.
TEST_F(EqualizerTest, GuiChangesApplyToWholeBlocks) {
  VariedPreset(0, 0);
  VariedPreset(1, 20);
  g_sets.eqpresets[1].preamp = 6;
  g_sets.eqpreset = 1;
  Setup(31, false);
  ReferenceEq refb(31, false);
  g_sets.eqpreset = 0;
  ASSERT_EQ(EqDoParamChange(), 0);
  ReferenceEq refa(31, false);
  constexpr int kFrames = 512;
  std::vector<int16_t> in = Signal(kFrames * 300);
  std::atomic<bool> done{false};
  std::thread gui([&] {
    for (int n = 0; !done; ++n) {
      svSetStore(g_sets.eqpreset, n & 1);
      EqDoParamChange();
      std::this_thread::yield();
    }
  });
  int as = 0, bs = 0, mixed = -1;
  int worsta = 0, worstb = 0;
  for (size_t off = 0; off < in.size() && mixed < 0; off += kFrames * 2) {
    std::vector<int16_t> got(in.begin() + long(off), in.begin() + long(off) + kFrames * 2);
    std::vector<int16_t> a = got, b = got;
    run_.Process(got.data(), kFrames * 4);
    refa.Process(a.data(), kFrames);
    refb.Process(b.data(), kFrames);
    auto maxdiff = [&](const std::vector<int16_t>& want) {
      int worst = 0;
      for (size_t s = 0; s < got.size(); ++s) worst = std::max(worst, std::abs(got[s] - want[s]));
      return worst;
    };
    worsta = maxdiff(a);
    worstb = maxdiff(b);
    as += worsta <= 1;
    bs += worstb <= 1;
    if (worsta > 1 && worstb > 1) mixed = int(off / (kFrames * 2));
  }
  done = true;
  gui.join();
  EXPECT_EQ(mixed, -1) << "this block mixes old and new gains; off by " << worsta << " and "
                       << worstb;
  EXPECT_GT(as, 0);
  EXPECT_GT(bs, 0);
}

}  // namespace
