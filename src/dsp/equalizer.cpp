#include "dsp/equalizer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/log.h"
#include "settings/settings_record.h"

// Beta, alpha and gamma of each band's filter for 44100 Hz, written out as the exact
// single-precision values the filter computes with.
const EqBand kEqTable10[10] = {
    {31.25, 0.997231364f, 0.00138431019f, 1.99721158f},
    {62.5, 0.99406141f, 0.0029692892f, 1.99398232f},
    {125, 0.987742782f, 0.00612861151f, 1.98742759f},
    {250, 0.975221097f, 0.0123894373f, 1.97396827f},
    {500, 0.951056302f, 0.0244718567f, 1.94610775f},
    {1000, 0.904508471f, 0.0477457792f, 1.88521099f},
    {2000, 0.817789733f, 0.0911051407f, 1.74448776f},
    {4000, 0.66857183f, 0.16571407f, 1.40485919f},
    {8000, 0.448613346f, 0.275693327f, 0.605187178f},
    {16000, 0.242012411f, 0.378993779f, -0.808471203f},
};

const EqBand kEqTable31[31] = {
    {20, 0.99939853f, 0.000300729444f, 1.99939048f},
    {25, 0.999405503f, 0.00029724426f, 1.99939287f},
    {31.5, 0.999257207f, 0.000371406932f, 1.99923706f},
    {40, 0.998797596f, 0.000601206673f, 1.99876511f},
    {50, 0.998497248f, 0.000751388783f, 1.99844646f},
    {63, 0.998201907f, 0.000899036415f, 1.99812138f},
    {80, 0.997596622f, 0.00120168109f, 1.99746692f},
    {100, 0.996996701f, 0.00150164857f, 1.99679399f},
    {125, 0.996088326f, 0.00195583608f, 1.99577177f},
    {160, 0.994881034f, 0.00255946978f, 1.99436271f},
    {200, 0.993685067f, 0.0031574571f, 1.9928757f},
    {250, 0.99187386f, 0.00406306516f, 1.99061048f},
    {315, 0.989778399f, 0.00511081284f, 1.98777485f},
    {400, 0.987093687f, 0.00645315088f, 1.98386765f},
    {500, 0.983814538f, 0.00809272658f, 1.97878289f},
    {630, 0.979662776f, 0.0101686148f, 1.97169328f},
    {800, 0.974043846f, 0.0129780658f, 1.96123481f},
    {1000, 0.967585921f, 0.0162070412f, 1.94764936f},
    {1250, 0.959730864f, 0.0201345682f, 1.92873383f},
    {1600, 0.948786318f, 0.0256068539f, 1.89836955f},
    {2000, 0.936270654f, 0.031864658f, 1.85819101f},
    {2500, 0.921176016f, 0.0394119769f, 1.80058825f},
    {3150, 0.901729882f, 0.0491350666f, 1.71339941f},
    {4000, 0.876972437f, 0.0615137927f, 1.58032274f},
    {5000, 0.849004388f, 0.075497821f, 1.39934278f},
    {6300, 0.814262927f, 0.0928685442f, 1.13117445f},
    {8000, 0.771948695f, 0.11402566f, 0.740266979f},
    {10000, 0.726273358f, 0.136863321f, 0.251205951f},
    {12500, 0.676900864f, 0.161549583f, -0.349815696f},
    {16000, 0.624925315f, 0.187537342f, -1.05772316f},
    {20000, 0.617764592f, 0.191117689f, -1.54924953f},
};

namespace {

// The band arrays are padded to 32 lanes with zero coefficients and gains, so every
// per-band step is a few whole-vector operations (4 or 8 bands side by side).
constexpr int kLanes = 32;

// First pass of one channel: the input is the same for every band, so its history is
// three samples; the band outputs y[slot][band]. slot is a ring index.
struct EqHistory1 {
  float x[3];
  alignas(32) float y[3][kLanes];
};
// Second pass of one channel: each band has its own input.
struct EqHistory2 {
  alignas(32) float x[3][kLanes];
  alignas(32) float y[3][kLanes];
};

constexpr float kGainScale = 0.19508755f;
constexpr float kGainOffset = 0.2f;

float GainOf(double value) {
  return static_cast<float>(value * static_cast<double>(kGainScale) -
                            static_cast<double>(kGainOffset));
}

// What the GUI thread sets, shared by every run; guarded by g_eqmutex. The gains are
// not stored: each run computes them for its own song's rate from the band values.
struct EqShared {
  int nbands = 10;
  bool havegains = false;  // EqDoParamChange has run; before it every band has the flat gain
  int is31 = 0;            // the band values map onto 31 filters (else onto 10)
  int preampdb = 0;
  int8_t bandvalues[kEqMaxBands] = {};  // the preset's slider values
};

std::mutex g_eqmutex;
EqShared g_shared;        // guarded by g_eqmutex
uint64_t g_resetgen = 1;  // EqSetup's count: every run clears its history; guarded
// The count of stagings: a run whose last take is older takes the shared values at its
// next block. Bumped under g_eqmutex (release), read by the runs without it (acquire).
std::atomic<uint64_t> g_stagegen{1};
std::atomic<bool> g_pending{true};  // test view: no run has taken the last staging yet
std::atomic<int32_t> g_extra{0};    // second pass on
std::atomic<bool> g_portableonly{false};  // test hook: the 128-bit kernel only

void StageLocked() {
  g_pending.store(true, std::memory_order_relaxed);
  g_stagegen.fetch_add(1, std::memory_order_release);
}

// The gains of the shared values for a song at rate, into gain[0..kEqMaxBands).
// g_eqmutex held.
void GainsLocked(int rate, float* gain) {
  std::fill_n(gain, kEqMaxBands, GainOf(1.0));
  if (!g_shared.havegains) return;
  const int is31 = g_shared.is31;
  int n = is31 ? 31 : 10;
  int first = is31 ? 0 : 2;
  int step = is31 ? 1 : 3;
  int shift = EqRateShift(rate);
  for (int b = 0; b < n; ++b) {
    int slot = std::clamp(first + shift + b * step, first, kEqMaxBands - 1);
    double db = EqDbFromIndex(g_shared.bandvalues[slot]) + g_shared.preampdb;
    gain[b] = GainOf(std::pow(10.0, db * 0.05));
  }
}

}  // namespace

// What one run filters with: touched by its EqRun only.
struct EqLive {
  int nbands = 10;
  alignas(32) float alpha[kLanes] = {};
  alignas(32) float beta[kLanes] = {};
  alignas(32) float gamma[kLanes] = {};
  alignas(32) float gain[kLanes] = {};
  alignas(32) float grow[kLanes] = {};  // 1 + gain x alpha, the second pass's own weight
  EqHistory1 pass1[2] = {};
  EqHistory2 pass2[2] = {};
  int i = 0, j = 2, k = 1;  // current, previous and the sample before
};

namespace {

// Takes the shared values for a song at rate; reset clears the history and the ring
// indexes. g_eqmutex held.
void TakeLocked(EqLive& s, int rate, bool reset) {
  const EqBand* table = g_shared.nbands == 31 ? kEqTable31 : kEqTable10;
  float gain[kEqMaxBands];
  GainsLocked(rate, gain);
  s.nbands = g_shared.nbands;
  for (int b = 0; b < kLanes; ++b) {
    bool used = b < s.nbands;
    s.alpha[b] = used ? table[b].alpha : 0.0f;
    s.beta[b] = used ? table[b].beta : 0.0f;
    s.gamma[b] = used ? table[b].gamma : 0.0f;
    s.gain[b] = used ? gain[b] : 0.0f;
    s.grow[b] = 1.0f + s.gain[b] * s.alpha[b];
  }
  if (reset) {
    for (EqHistory1& h : s.pass1) h = EqHistory1{};
    for (EqHistory2& h : s.pass2) h = EqHistory2{};
    s.i = 0;
    s.j = 2;
    s.k = 1;
  }
}

#define SV_EQ_INLINE [[gnu::always_inline]] inline

SV_EQ_INLINE int RoundSample(float value) {
  // In [2^23, 2^24) a float holds exactly the integers, so adding the constant rounds
  // (halves to even) and the bit patterns differ by the rounded value.
  constexpr float kMagic = 16613376.0f;
  float shifted = value + kMagic;
  int32_t r = std::bit_cast<int32_t>(shifted) - std::bit_cast<int32_t>(kMagic);
  if (r > 32767) return 32767;
  if (r < -32768) return -32768;
  return r;
}

typedef float V4 __attribute__((vector_size(16)));
typedef float V8 __attribute__((vector_size(32)));

template <typename V>
SV_EQ_INLINE V Load(const float* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
template <typename V>
SV_EQ_INLINE void Store(float* p, V v) {
  __builtin_memcpy(p, &v, sizeof v);
}

SV_EQ_INLINE float HorizontalSum(V4 s) {
  V4 t = s + __builtin_shufflevector(s, s, 2, 3, 0, 1);
  return t[0] + t[1];
}
SV_EQ_INLINE float HorizontalSum(V8 a) {
  return HorizontalSum(__builtin_shufflevector(a, a, 0, 1, 2, 3) +
                       __builtin_shufflevector(a, a, 4, 5, 6, 7));
}

// The first pass of one channel for one sample over NL lanes: stores x and the band
// outputs in slot i and returns the sum of the weighted outputs. Each band output is
// computed exactly as the single-band formula says; only the order of the sum differs.
template <typename V, int NL>
SV_EQ_INLINE float BankPass(const EqLive& s, EqHistory1& h, float x, int i, int j, int k) {
  constexpr int kW = sizeof(V) / sizeof(float);
  const V xv = V{} + x;
  const V xk = V{} + h.x[k];
  h.x[i] = x;
  V acc = {};
  for (int b = 0; b < NL; b += kW) {
    V y = Load<V>(s.alpha + b) * (xv - xk) + Load<V>(s.gamma + b) * Load<V>(h.y[j] + b) -
          Load<V>(s.beta + b) * Load<V>(h.y[k] + b);
    Store(h.y[i] + b, y);
    acc += y * Load<V>(s.gain + b);
  }
  return HorizontalSum(acc);
}

template <bool kFma>
SV_EQ_INLINE float ChainStep(float u, float grow, float part) {
  if constexpr (kFma)
    return __builtin_fmaf(u, grow, part);
  else
    return u * grow + part;
}

// The second pass of both channels. The input of band b is the running sum after bands
// 0..b-1, so the bands form a chain: sum' = sum + gain y(sum) = sum x grow + part, where
// part depends on the history only. The parts are computed for all bands at once, the
// chain is one multiply-add per band (both channels interleaved), and the band outputs
// are then computed from the stored inputs.
template <typename V, int NL, bool kFma>
SV_EQ_INLINE void SecondPass(EqLive& s, float out[2], int i, int j, int k) {
  constexpr int kW = sizeof(V) / sizeof(float);
  alignas(32) float part[2][NL];
  for (int c = 0; c < 2; ++c) {
    const EqHistory2& h = s.pass2[c];
    for (int b = 0; b < NL; b += kW)
      Store(part[c] + b,
            Load<V>(s.gain + b) * ((Load<V>(s.gamma + b) * Load<V>(h.y[j] + b) -
                                    Load<V>(s.beta + b) * Load<V>(h.y[k] + b)) -
                                   Load<V>(s.alpha + b) * Load<V>(h.x[k] + b)));
  }
  float* x0 = s.pass2[0].x[i];
  float* x1 = s.pass2[1].x[i];
  float u0 = out[0];
  float u1 = out[1];
  for (int b = 0; b < s.nbands; ++b) {
    x0[b] = u0;
    x1[b] = u1;
    u0 = ChainStep<kFma>(u0, s.grow[b], part[0][b]);
    u1 = ChainStep<kFma>(u1, s.grow[b], part[1][b]);
  }
  out[0] = u0;
  out[1] = u1;
  for (int c = 0; c < 2; ++c) {
    EqHistory2& h = s.pass2[c];
    for (int b = 0; b < NL; b += kW)
      Store(h.y[i] + b, Load<V>(s.alpha + b) * (Load<V>(h.x[i] + b) - Load<V>(h.x[k] + b)) +
                            Load<V>(s.gamma + b) * Load<V>(h.y[j] + b) -
                            Load<V>(s.beta + b) * Load<V>(h.y[k] + b));
  }
}

template <typename V, int NL, bool kFma>
SV_EQ_INLINE void Filter(EqLive& s, int16_t* p, int frames, bool extra) {
  int i = s.i, j = s.j, k = s.k;
  for (int f = 0; f < frames; ++f, p += 2) {
    float out[2];
    out[0] = BankPass<V, NL>(s, s.pass1[0], p[0], i, j, k);
    out[1] = BankPass<V, NL>(s, s.pass1[1], p[1], i, j, k);
    if (extra) SecondPass<V, NL, kFma>(s, out, i, j, k);
    p[0] = static_cast<int16_t>(RoundSample(out[0] + static_cast<float>(p[0] >> 2)));
    p[1] = static_cast<int16_t>(RoundSample(out[1] + static_cast<float>(p[1] >> 2)));
    int next = i == 2 ? 0 : i + 1;
    k = j;
    j = i;
    i = next;
  }
  s.i = i;
  s.j = j;
  s.k = k;
}

// 128-bit vectors: SSE2 on every x86-64, NEON on arm64.
void FilterPortable(EqLive& s, int16_t* p, int frames, bool extra) {
#if defined(__aarch64__)
  constexpr bool kFma = true;  // every arm64 core has a fused multiply-add
#else
  constexpr bool kFma = false;
#endif
  if (s.nbands <= 16)
    Filter<V4, 16, kFma>(s, p, frames, extra);
  else
    Filter<V4, 32, kFma>(s, p, frames, extra);
}

#if defined(__x86_64__)
// The same with 256-bit vectors and fused multiply-adds, where the processor has them.
__attribute__((target("avx2,fma"))) void FilterAvx2(EqLive& s, int16_t* p, int frames,
                                                    bool extra) {
  if (s.nbands <= 16)
    Filter<V8, 16, true>(s, p, frames, extra);
  else
    Filter<V8, 32, true>(s, p, frames, extra);
}

bool HasAvx2Fma() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has && !g_portableonly.load(std::memory_order_relaxed);
}
#endif

}  // namespace

int RoundToSample(float value) { return RoundSample(value); }

double EqDbFromIndex(int v) { return v >= 0 && v <= 64 ? -16.0 + 0.5 * v : 0.0; }

int EqRateShift(int rate) {
  if (rate > 39289) return 0;
  if (rate > 31183) return -1;
  if (rate > 24750) return -2;
  if (rate > 19644) return -3;
  if (rate > 15592) return -4;
  if (rate > 12375) return -5;
  if (rate > 9822) return -6;
  return -7;
}

void EqSetBands(int bands, int extra) {
  std::lock_guard lock(g_eqmutex);
  g_extra.store(extra != 0, std::memory_order_relaxed);
  const int nbands = bands == 31 ? 31 : 10;
  // Every stage calls this at each song's open: the runs restage only for a change.
  if (g_shared.nbands == nbands) return;
  g_shared.nbands = nbands;
  StageLocked();
}

void EqSetup(int bands, int enable, int extra) {
  (void)enable;  // processing is always allowed once set up
  std::lock_guard lock(g_eqmutex);
  g_shared.nbands = bands == 31 ? 31 : 10;
  ++g_resetgen;
  g_extra.store(extra != 0, std::memory_order_relaxed);
  StageLocked();
}

int EqDoParamChange() {
  int32_t preset = svSetLoad(g_sets.eqpreset);
  if (preset < 0 || preset >= kEqPresetCount) {
    svLog("EqDoParamChange eqpreset=%d", preset + 1);
    return 1;
  }
  int32_t flags = svSetLoad(g_sets.eqflags);
  if ((flags & 1) == 0) return 0;
  const EqPreset& p = g_sets.eqpresets[preset];
  int8_t bandvalues[kEqMaxBands];
  for (int s = 0; s < kEqMaxBands; ++s)
    bandvalues[s] = static_cast<int8_t>(svSetLoad(p.bands[s]) & 0xFF);
  const int is31 = (flags >> 2) & 1;
  const int preampdb = svSetLoad(p.preamp);
  std::lock_guard lock(g_eqmutex);
  // Every stage calls this at each song's open: the runs restage only for a change.
  if (g_shared.havegains && g_shared.is31 == is31 && g_shared.preampdb == preampdb &&
      std::memcmp(g_shared.bandvalues, bandvalues, sizeof bandvalues) == 0)
    return 0;
  std::memcpy(g_shared.bandvalues, bandvalues, sizeof bandvalues);
  g_shared.havegains = true;
  g_shared.is31 = is31;
  g_shared.preampdb = preampdb;
  StageLocked();
  return 0;
}

void EqSetExtra(int on) {
  int32_t flags = svSetLoad(g_sets.eqflags);
  svSetStore(g_sets.eqflags, on ? flags | 8 : flags & ~8);
  g_extra.store(on != 0, std::memory_order_relaxed);
}

EqRun::EqRun() : live_(std::make_unique<EqLive>()) {}

EqRun::~EqRun() = default;

void EqRun::SongStart(int rate) {
  rate_ = rate;
  fresh_ = true;
}

int EqRun::Process(int16_t* block, int bytes) {
  if (fresh_ || g_stagegen.load(std::memory_order_acquire) != taken_) {
    // The GUI thread holds the lock only while it copies a few dozen values, so waiting
    // for it costs microseconds; skipping instead could filter the first block of a song
    // with the last song's history and table.
    std::lock_guard lock(g_eqmutex);
    g_pending.store(false, std::memory_order_relaxed);
    const bool reset = fresh_ || resetseen_ != g_resetgen || live_->nbands != g_shared.nbands;
    TakeLocked(*live_, rate_, reset);
    taken_ = g_stagegen.load(std::memory_order_relaxed);
    resetseen_ = g_resetgen;
    fresh_ = false;
  }
  if (block == nullptr || bytes < 4) return bytes;
  bool extra = g_extra.load(std::memory_order_relaxed) != 0;
  int frames = bytes / 4;
#if defined(__x86_64__)
  if (HasAvx2Fma()) {
    FilterAvx2(*live_, block, frames, extra);
    return bytes;
  }
#endif
  FilterPortable(*live_, block, frames, extra);
  return bytes;
}

void EqUsePortableKernelForTest(bool on) { g_portableonly.store(on); }

bool EqStagedPendingForTest() { return g_pending.load(std::memory_order_acquire); }

float EqStagedGainForTest(int band, int rate) {
  if (band < 0 || band >= kEqMaxBands) return 0.0f;
  std::lock_guard lock(g_eqmutex);
  float gain[kEqMaxBands];
  GainsLocked(rate, gain);
  return gain[band];
}
