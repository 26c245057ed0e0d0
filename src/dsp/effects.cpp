#include "dsp/effects.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/log.h"
#include "settings/settings_record.h"

namespace {

// The library's time-stretch settings: sequence, seek window and overlap in ms.
constexpr int kSequenceMs = 82;
constexpr int kSeekWindowMs = 14;
constexpr int kOverlapMs = 12;
// The drain pushes silence in batches of this many frames, at most kDrainBatches times,
// until the library has given out all the sound it still owes.
constexpr int kDrainFrames = 128;
constexpr int kDrainBatches = 200;

const float kSilence[kDrainFrames * 2] = {};
// The warm-up's piece of silence: four times the largest piece ever fed.
constexpr int kWarmUpFrames = 4 * kFxPieceFrames;
const float kWarmUpSilence[kWarmUpFrames * 2] = {};

float Limit(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

void ToFloat(const uint8_t* in, int samples, float* out) {
  for (int i = 0; i < samples; ++i) {
    int16_t s;
    std::memcpy(&s, in + 2 * i, 2);
    out[i] = static_cast<float>(s) * (1.0f / 32768.0f);
  }
}

void ToPcm(const float* in, int samples, uint8_t* out) {
  for (int i = 0; i < samples; ++i) {
    long v = std::lrintf(in[i] * 32768.0f);
    auto s = static_cast<int16_t>(std::clamp(v, -32768L, 32767L));
    std::memcpy(out + 2 * i, &s, 2);
  }
}

bool BadParams(const char* text, const uint8_t* out, int* outbytes) {
  if (out != nullptr && outbytes != nullptr && *outbytes >= 0) return false;
  svLog("%s", text);
  if (outbytes != nullptr) *outbytes = 0;
  return true;
}

}  // namespace

// The library instance and the float pieces on their way into and out of it.
struct EffectsLibrary {
  soundtouch::SoundTouch touch;
  float infloat[kFxPieceFrames * 2];
  float outfloat[kFxPieceFrames * 2];
};

bool EffectsActive() {
  const int32_t flags = svSetLoad(g_sets.effectflags);
  return (flags & kFxOn) != 0 && (flags & kFxEffectBits) != 0;
}

float EffectValue(int kind) {
  switch (kind) {
    case kEffectPitch:
      return static_cast<float>(svSetLoad(g_sets.pitchsemitones) - 24) +
             static_cast<float>(svSetLoad(g_sets.pitchfine) - 50) * 0.02f;
    case kEffectTempo:
      return static_cast<float>(svSetLoad(g_sets.tempo)) * 0.01f * 200.0f - 52.0f;
    case kEffectSpeed:
      return static_cast<float>(svSetLoad(g_sets.speed)) * 0.01f * 200.0f - 52.0f;
    default:
      return 0.0f;
  }
}

EffectsStage::EffectsStage(std::atomic<int32_t>* changed)
    : changed_(changed != nullptr ? changed : &ownchanged_) {}

EffectsStage::~EffectsStage() = default;

// Fetches what the library gives out into out, while room is left: *produced grows by
// the bytes fetched; what does not fit stays in the library.
void EffectsStage::Fetch(uint8_t* out, int capacity, int* produced) {
  while (capacity - *produced >= 4) {
    const int room = std::min(kFxPieceFrames, (capacity - *produced) / 4);
    const auto got =
        static_cast<int>(lib_->touch.receiveSamples(lib_->outfloat, static_cast<uint>(room)));
    if (got <= 0) break;
    ToPcm(lib_->outfloat, got * 2, out + *produced);
    *produced += got * 4;
    owed_ = std::max(owed_ - got, 0.0);
  }
}

// The natural end of the song: silence pushes the last sound out of the library until
// it has all it owes, and whatever the silence itself made beyond that is cut off.
void EffectsStage::Drain() {
  soundtouch::SoundTouch& touch = lib_->touch;
  const auto owed = static_cast<uint>(std::lround(owed_));
  for (int i = 0; i < kDrainBatches && touch.numSamples() < owed; ++i)
    touch.putSamples(kSilence, kDrainFrames);
  touch.adjustAmountOfSamples(owed);
  owed_ = touch.numSamples();
  // The next song starts afresh, after this one's last sound has been fetched.
  primed_ = false;
}

// The library's sample buffers grow when they must and never shrink. Before the first
// largest piece goes through at the slowest tempo and speed and the extreme pitches
// (one each way, so both processing orders of the library run), and every buffer grows
// beyond what any piece of any song will need: the library allocates nothing while a
// song plays.
void EffectsStage::WarmUp(int rate) {
  if (rate <= warmrate_) return;
  soundtouch::SoundTouch& touch = lib_->touch;
  for (double pitch : {25.0, -25.0}) {
    touch.setTempoChange(-52.0);
    touch.setRateChange(-52.0);
    touch.setPitchSemiTones(pitch);
    touch.putSamples(kWarmUpSilence, kWarmUpFrames);
    while (touch.receiveSamples(lib_->outfloat, kFxPieceFrames) > 0) {
    }
    touch.clear();
  }
  warmrate_ = rate;
  primed_ = false;
}

int EffectsStage::Setup(int channels) {
  if (settingup_.exchange(1) != 0) return 1;
  if (!EffectsActive()) {
    settingup_.store(0);
    return 0;
  }
  if (!lib_) {
    try {
      lib_.reset(new (std::nothrow) EffectsLibrary());
    } catch (const std::bad_alloc&) {
      lib_.reset();
    }
    if (!lib_) svLog("SetupEffects new SoundTouch failed");
  }
  if (!params_) {
    params_.reset(new (std::nothrow) RunParameters{});
    if (!params_) svLog("SetupEffects new RunParameters failed");
  }
  if (lib_ && params_) {
    const int32_t flags = svSetLoad(g_sets.effectflags);
    RunParameters& p = *params_;
    p.tempochange = (flags & kFxTempo) ? EffectValue(kEffectTempo) : 0.0f;
    p.pitchshift = (flags & kFxPitch) ? EffectValue(kEffectPitch) : 0.0f;
    p.ratechange = (flags & kFxSpeed) ? EffectValue(kEffectSpeed) : 0.0f;
    p.quickseek = (flags & kFxLowQualTempo) ? 1 : 0;
    p.noaafilter = (flags & kFxNoAaFilter) ? 1 : 0;
    p.tempochange = Limit(p.tempochange, -95.0f, 5000.0f);
    p.ratechange = Limit(p.ratechange, -95.0f, 5000.0f);
    p.pitchshift = Limit(p.pitchshift, -60.0f, 60.0f);

    int rate = rate_;
    if (rate <= 0) rate = 44100;
    soundtouch::SoundTouch& touch = lib_->touch;
    touch.setSampleRate(static_cast<uint>(rate));
    touch.setSetting(SETTING_SEQUENCE_MS, kSequenceMs);
    touch.setSetting(SETTING_SEEKWINDOW_MS, kSeekWindowMs);
    touch.setSetting(SETTING_OVERLAP_MS, kOverlapMs);
    touch.setChannels(static_cast<uint>(channels));
    WarmUp(rate);
    touch.setTempoChange(p.tempochange);
    touch.setPitchSemiTones(static_cast<double>(p.pitchshift));
    touch.setRateChange(p.ratechange);
    touch.setSetting(SETTING_USE_QUICKSEEK, p.quickseek);
    touch.setSetting(SETTING_USE_AA_FILTER, 1 - p.noaafilter);
    // Tempo and speed scale the length; the pitch shift cancels out of the product.
    outperin_ = 1.0 / ((1.0 + p.tempochange / 100.0) * (1.0 + p.ratechange / 100.0));
  }
  settingup_.store(0);
  return 0;
}

bool EffectsStage::Engage() {
  const bool active = EffectsActive();
  if (!active) primed_ = false;
  return active;
}

void EffectsStage::SongStart(int rate) {
  rate_ = rate;
  primed_ = false;
  changed_->store(EffectsActive() ? 1 : 0);
}

int EffectsStage::Apply(const uint8_t* in, int inbytes, uint8_t* out, int* outbytes) {
  if (BadParams("ApplyEffects bad params", out, outbytes)) return 1;
  const int capacity = *outbytes;
  *outbytes = 0;
  if (inbytes < 0 || (inbytes != 0 && in == nullptr)) {
    svLog("ApplyEffects bad params");
    return 1;
  }
  if (inbytes == 0) {
    if (!lib_ || !primed_) return 0;
    Drain();
    Fetch(out, capacity, outbytes);
    return 0;
  }
  // A change taken here and raised again meanwhile is applied at the next chunk.
  if (!lib_ || changed_->exchange(0) != 0) {
    if (Setup(2) != 0) {
      changed_->store(1);
      return 1;
    }
  }
  if (!lib_ || !params_) {
    // Nothing to process with: the sound passes on unchanged.
    const int n = std::min(inbytes, capacity) & ~3;
    std::memcpy(out, in, static_cast<size_t>(n));
    *outbytes = n;
    return 0;
  }
  if (!primed_) {
    lib_->touch.clear();
    owed_ = 0.0;
    primed_ = true;
  }
  const int frames = inbytes / 4;
  for (int done = 0; done < frames;) {
    const int n = std::min(kFxPieceFrames, frames - done);
    ToFloat(in + static_cast<size_t>(done) * 4, n * 2, lib_->infloat);
    lib_->touch.putSamples(lib_->infloat, static_cast<uint>(n));
    owed_ += n * outperin_;
    done += n;
    Fetch(out, capacity, outbytes);
  }
  return 0;
}

int EffectsStage::Receive(uint8_t* out, int* outbytes) {
  if (BadParams("ReceiveEffects bad params", out, outbytes)) return 1;
  const int capacity = *outbytes;
  *outbytes = 0;
  if (lib_) Fetch(out, capacity, outbytes);
  return 0;
}

uint8_t* EffectsStage::Buffer() {
  if (!buffer_) buffer_.reset(new (std::nothrow) uint8_t[kFxBufferBytes]);
  return buffer_.get();
}

void EffectsStage::Free() {
  lib_.reset();
  params_.reset();
  buffer_.reset();
  primed_ = false;
  owed_ = 0.0;
  warmrate_ = 0;
}
