#include "decoders/mp3_pcm.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t kFullScale = 0x0FFFFFFF;
constexpr int64_t kNegFullScale = -0x10000000;

// Mp3DitherSample, inlined into the per-frame conversion loop.
[[gnu::always_inline]] inline int16_t DitherOne(mad_fixed_t s, DitherState& d, int64_t* peak) {
  // Noise shaping, in 64 bits so that no sum of a full-scale sample and its errors wraps.
  int64_t a = static_cast<int64_t>(s) + d.e0 - d.e1 + d.e2;
  d.e2 = d.e1;
  d.e1 = d.e0 / 2;
  const uint32_t r = d.r * 1664525u + 1013904223u;
  int64_t o = a + 4096 + static_cast<int64_t>(r & 0x1FFF) - static_cast<int64_t>(d.r & 0x1FFF);
  d.r = r;
  if (o > kFullScale) {
    if (peak != nullptr) *peak = std::max(*peak, o - kFullScale);
    o = kFullScale;
    if (a > kFullScale) a = kFullScale;
  }
  if (o < kNegFullScale) {
    if (peak != nullptr) *peak = std::max(*peak, kNegFullScale - o);
    o = kNegFullScale;
    if (a < kNegFullScale) a = kNegFullScale;
  }
  d.e0 = static_cast<int32_t>(a - (o & ~int64_t{0x1FFF}));
  return static_cast<int16_t>(o >> 13);
}

#if defined(__SSE2__)
// Frames far enough from full scale have both channels dithered side by side in one
// vector register: with no sample that can clip, the sums fit 32 bits, and the
// arithmetic of DitherOne gives the same results in 32-bit lanes. The error terms
// stay within +-12287 (e0) and +-6143 (e1, e2) and the dither within -4095..12287, so
// a sample 2^16 inside full scale never reaches it.
constexpr uint32_t kNoClipMargin = 1u << 16;

// True when every sample of s0 and s1 and both states allow the side-by-side form.
bool FarFromFullScale(const mad_fixed_t* s0, const mad_fixed_t* s1, uint32_t n,
                      const DitherState& l, const DitherState& r) {
  for (const DitherState* d : {&l, &r})
    if (std::abs(d->e0) > 16384 || std::abs(d->e1) > 8192 || std::abs(d->e2) > 8192) return false;
  const uint32_t lo = static_cast<uint32_t>(kNegFullScale) + kNoClipMargin;
  const uint32_t span = static_cast<uint32_t>(kFullScale - kNegFullScale) - 2 * kNoClipMargin;
  uint32_t outside = 0;
  for (uint32_t i = 0; i < n; ++i) {
    outside |= static_cast<uint32_t>(static_cast<uint32_t>(s0[i]) - lo > span);
    outside |= static_cast<uint32_t>(static_cast<uint32_t>(s1[i]) - lo > span);
  }
  return outside == 0;
}

// DitherOne of left and right samples, side by side in lanes 0 and 2 (those that
// _mm_mul_epu32 multiplies), written as little-endian pairs to out.
void DitherPairs(const mad_fixed_t* s0, const mad_fixed_t* s1, uint32_t n, DitherState& l,
                 DitherState& r, uint8_t* out) {
  auto pair = [](auto a, auto b) {
    return _mm_set_epi32(0, static_cast<int32_t>(b), 0, static_cast<int32_t>(a));
  };
  auto lane = [](__m128i v, bool right) {
    return _mm_cvtsi128_si32(right ? _mm_srli_si128(v, 8) : v);
  };
  __m128i e0 = pair(l.e0, r.e0), e1 = pair(l.e1, r.e1), e2 = pair(l.e2, r.e2);
  __m128i rnd = pair(l.r, r.r);
  const __m128i mask = _mm_set1_epi32(0x1FFF);
  const __m128i mul = _mm_set1_epi32(1664525);
  const __m128i inc = _mm_set1_epi32(1013904223);
  const __m128i half = _mm_set1_epi32(4096);
  __m128i low = _mm_and_si128(rnd, mask);
  for (uint32_t i = 0; i < n; ++i) {
    rnd = _mm_add_epi32(_mm_mul_epu32(rnd, mul), inc);
    const __m128i next = _mm_and_si128(rnd, mask);
    const __m128i noise = _mm_add_epi32(_mm_sub_epi32(next, low), half);
    low = next;
    const __m128i s = _mm_unpacklo_epi64(_mm_cvtsi32_si128(s0[i]), _mm_cvtsi32_si128(s1[i]));
    // o = s + e0 - e1 + e2 + noise with e0 added last: e0 is the only term that comes
    // from the sample before, so one add, an and and a subtraction link the samples.
    const __m128i o =
        _mm_add_epi32(e0, _mm_add_epi32(_mm_add_epi32(_mm_sub_epi32(s, e1), e2), noise));
    e2 = e1;
    e1 = _mm_srai_epi32(_mm_add_epi32(e0, _mm_srli_epi32(e0, 31)), 1);  // e0 / 2
    e0 = _mm_sub_epi32(_mm_and_si128(o, mask), noise);  // (o - noise) - (o & ~0x1FFF)
    const __m128i v = _mm_srai_epi32(o, 13);
    const int32_t both = _mm_cvtsi128_si32(_mm_packs_epi32(_mm_shuffle_epi32(v, 0x08), v));
    std::memcpy(out + 4 * i, &both, 4);
  }
  for (bool right : {false, true}) {
    DitherState& d = right ? r : l;
    d.e0 = lane(e0, right);
    d.e1 = lane(e1, right);
    d.e2 = lane(e2, right);
    d.r = static_cast<uint32_t>(lane(rnd, right));
  }
}
#endif

// clamp((a * gain) >> 28) in 32-bit pieces, which the compiler turns into vector code:
// the unsigned 64-bit product of the two words with its high word corrected for the
// signs gives the signed product's high word hi and low word lo; the result is hi:lo
// shifted by 28, which fits 32 bits exactly when hi lies in -2^27..2^27-1.
[[gnu::always_inline]] inline void ScaleLoop(mad_fixed_t* samples, size_t n, mad_fixed_t gain) {
  const auto g = static_cast<uint32_t>(gain);
  const uint32_t gsign = gain < 0 ? ~0u : 0u;
  for (size_t i = 0; i < n; ++i) {
    const mad_fixed_t a = samples[i];
    const auto ua = static_cast<uint32_t>(a);
    const uint64_t product = uint64_t{ua} * g;
    const uint32_t asign = a < 0 ? ~0u : 0u;
    const uint32_t hi = static_cast<uint32_t>(product >> 32) - (asign & g) - (gsign & ua);
    const auto shifted = static_cast<int32_t>((hi << 4) | (static_cast<uint32_t>(product) >> 28));
    const bool fits = hi + 0x08000000u < 0x10000000u;
    const int32_t saturated = static_cast<int32_t>(hi) < 0 ? INT32_MIN : INT32_MAX;
    samples[i] = fits ? shifted : saturated;
  }
}

#if defined(__x86_64__)
// The same loop in 256-bit vectors, for processors that have them.
[[gnu::target("avx2")]] void ScaleLoopAvx2(mad_fixed_t* samples, size_t n, mad_fixed_t gain) {
  ScaleLoop(samples, n, gain);
}
#endif

}  // namespace

int16_t Mp3DitherSample(mad_fixed_t s, DitherState& d, int64_t* peak) {
  return DitherOne(s, d, peak);
}

uint32_t Mp3ConvertFrame(const struct mad_pcm& pcm, std::span<uint8_t> out, DitherState& left,
                         DitherState& right, int64_t* peak) {
  const uint32_t n = pcm.length;
  const uint32_t channels = pcm.channels == 1 ? 1 : 2;
  const uint64_t bytes = uint64_t{n} * channels * 2;
  if (n > 1152 || bytes > out.size()) return 0;
  // The states and the peak in locals: stores into the byte buffer could alias them, so
  // working on the callers' records would load and store them around every sample.
  DitherState l = left, r = right;
  int64_t p = peak != nullptr ? *peak : 0;
  int64_t* pk = peak != nullptr ? &p : nullptr;
  uint8_t* o = out.data();
  auto put = [](uint8_t* at, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(at, &u, 2);
    } else {
      at[0] = static_cast<uint8_t>(u & 0xFF);
      at[1] = static_cast<uint8_t>(u >> 8);
    }
  };
  const mad_fixed_t* s0 = pcm.samples[0];
  const mad_fixed_t* s1 = pcm.samples[1];
#if defined(__SSE2__)
  if (channels == 2 && FarFromFullScale(s0, s1, n, l, r)) {
    DitherPairs(s0, s1, n, l, r, o);
  } else
#endif
  if (channels == 2) {
    for (uint32_t i = 0; i < n; ++i) {
      put(o + 4 * i, DitherOne(s0[i], l, pk));
      put(o + 4 * i + 2, DitherOne(s1[i], r, pk));
    }
  } else {
    for (uint32_t i = 0; i < n; ++i) put(o + 2 * i, DitherOne(s0[i], l, pk));
  }
  left = l;
  right = r;
  if (peak != nullptr) *peak = p;
  return static_cast<uint32_t>(bytes);
}

void Mp3ScaleSamples(std::span<mad_fixed_t> samples, mad_fixed_t gain) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    ScaleLoopAvx2(samples.data(), samples.size(), gain);
    return;
  }
#endif
  ScaleLoop(samples.data(), samples.size(), gain);
}
