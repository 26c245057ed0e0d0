#include "dsp/effects.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/player_state.h"
#include "platform/log.h"
#include "settings/settings_record.h"

std::unique_ptr<uint8_t[]> g_fxbuffer;
std::atomic<int32_t> g_fxchanged{0};

namespace {

// The library's time-stretch settings: sequence, seek window and overlap in ms.
constexpr int kSequenceMs = 82;
constexpr int kSeekWindowMs = 14;
constexpr int kOverlapMs = 12;
// The drain pushes silence in batches of this many frames, at most kDrainBatches times,
// until the library has given out all the sound it still owes.
constexpr int kDrainFrames = 128;
constexpr int kDrainBatches = 200;

std::unique_ptr<soundtouch::SoundTouch> l_touch;
std::unique_ptr<RunParameters> l_params;
std::atomic<int32_t> l_settingup{0};

// Play thread only from here on.
// The library holds the current song's sound (cleared before the first chunk of a song
// and after a chunk that passed the inactive stage).
bool l_primed = false;
// Output frames per input frame of the parameters in force: 1 / (tempo x speed factor).
double l_outperin = 1.0;
// Frames the library still owes for the sound fed since it was cleared.
double l_owed = 0.0;
// The float pieces on their way into and out of the library.
float l_infloat[kFxPieceFrames * 2];
float l_outfloat[kFxPieceFrames * 2];
const float kSilence[kDrainFrames * 2] = {};
// The warm-up's piece of silence: four times the largest piece ever fed.
constexpr int kWarmUpFrames = 4 * kFxPieceFrames;
const float kWarmUpSilence[kWarmUpFrames * 2] = {};
// The sample rate the library's buffers were last grown for (0: not yet).
int l_warmrate = 0;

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

// Fetches what the library gives out into out, while room is left: *produced grows by
// the bytes fetched; what does not fit stays in the library.
void Fetch(uint8_t* out, int capacity, int* produced) {
  while (capacity - *produced >= 4) {
    const int room = std::min(kFxPieceFrames, (capacity - *produced) / 4);
    const auto got = static_cast<int>(l_touch->receiveSamples(l_outfloat, static_cast<uint>(room)));
    if (got <= 0) break;
    ToPcm(l_outfloat, got * 2, out + *produced);
    *produced += got * 4;
    l_owed = std::max(l_owed - got, 0.0);
  }
}

// The natural end of the song: silence pushes the last sound out of the library until
// it has all it owes, and whatever the silence itself made beyond that is cut off.
void Drain() {
  const auto owed = static_cast<uint>(std::lround(l_owed));
  for (int i = 0; i < kDrainBatches && l_touch->numSamples() < owed; ++i)
    l_touch->putSamples(kSilence, kDrainFrames);
  l_touch->adjustAmountOfSamples(owed);
  l_owed = l_touch->numSamples();
  // The next song starts afresh, after this one's last sound has been fetched.
  l_primed = false;
}

// The library's sample buffers grow when they must and never shrink. Before the first
// song, and before a song of a higher sample rate, a piece of silence four times the
// largest piece goes through at the slowest tempo and speed and the extreme pitches
// (one each way, so both processing orders of the library run), and every buffer grows
// beyond what any piece of any song will need: the library allocates nothing while a
// song plays.
void WarmUp(int rate) {
  if (rate <= l_warmrate) return;
  for (double pitch : {25.0, -25.0}) {
    l_touch->setTempoChange(-52.0);
    l_touch->setRateChange(-52.0);
    l_touch->setPitchSemiTones(pitch);
    l_touch->putSamples(kWarmUpSilence, kWarmUpFrames);
    while (l_touch->receiveSamples(l_outfloat, kFxPieceFrames) > 0) {
    }
    l_touch->clear();
  }
  l_warmrate = rate;
  l_primed = false;
}

bool BadParams(const char* text, const uint8_t* out, int* outbytes) {
  if (out != nullptr && outbytes != nullptr && *outbytes >= 0) return false;
  svLog("%s", text);
  if (outbytes != nullptr) *outbytes = 0;
  return true;
}

}  // namespace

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

int SetupEffects(int channels) {
  if (l_settingup.exchange(1) != 0) return 1;
  if (!EffectsActive()) {
    l_settingup.store(0);
    return 0;
  }
  if (!l_touch) {
    try {
      l_touch.reset(new (std::nothrow) soundtouch::SoundTouch());
    } catch (const std::bad_alloc&) {
      l_touch.reset();
    }
    if (!l_touch) svLog("SetupEffects new SoundTouch failed");
  }
  if (!l_params) {
    l_params.reset(new (std::nothrow) RunParameters{});
    if (!l_params) svLog("SetupEffects new RunParameters failed");
  }
  if (l_touch && l_params) {
    const int32_t flags = svSetLoad(g_sets.effectflags);
    RunParameters& p = *l_params;
    p.tempochange = (flags & kFxTempo) ? EffectValue(kEffectTempo) : 0.0f;
    p.pitchshift = (flags & kFxPitch) ? EffectValue(kEffectPitch) : 0.0f;
    p.ratechange = (flags & kFxSpeed) ? EffectValue(kEffectSpeed) : 0.0f;
    p.quickseek = (flags & kFxLowQualTempo) ? 1 : 0;
    p.noaafilter = (flags & kFxNoAaFilter) ? 1 : 0;
    p.tempochange = Limit(p.tempochange, -95.0f, 5000.0f);
    p.ratechange = Limit(p.ratechange, -95.0f, 5000.0f);
    p.pitchshift = Limit(p.pitchshift, -60.0f, 60.0f);

    int rate = g_state.samplerate.load();
    if (rate <= 0) rate = 44100;
    l_touch->setSampleRate(static_cast<uint>(rate));
    l_touch->setSetting(SETTING_SEQUENCE_MS, kSequenceMs);
    l_touch->setSetting(SETTING_SEEKWINDOW_MS, kSeekWindowMs);
    l_touch->setSetting(SETTING_OVERLAP_MS, kOverlapMs);
    l_touch->setChannels(static_cast<uint>(channels));
    WarmUp(rate);
    l_touch->setTempoChange(p.tempochange);
    l_touch->setPitchSemiTones(static_cast<double>(p.pitchshift));
    l_touch->setRateChange(p.ratechange);
    l_touch->setSetting(SETTING_USE_QUICKSEEK, p.quickseek);
    l_touch->setSetting(SETTING_USE_AA_FILTER, 1 - p.noaafilter);
    // Tempo and speed scale the length; the pitch shift cancels out of the product.
    l_outperin = 1.0 / ((1.0 + p.tempochange / 100.0) * (1.0 + p.ratechange / 100.0));
  }
  l_settingup.store(0);
  return 0;
}

bool EffectsEngage() {
  const bool active = EffectsActive();
  if (!active) l_primed = false;
  return active;
}

void EffectsSongStart() { l_primed = false; }

int ApplyEffects(const uint8_t* in, int inbytes, uint8_t* out, int* outbytes) {
  if (BadParams("ApplyEffects bad params", out, outbytes)) return 1;
  const int capacity = *outbytes;
  *outbytes = 0;
  if (inbytes < 0 || (inbytes != 0 && in == nullptr)) {
    svLog("ApplyEffects bad params");
    return 1;
  }
  if (inbytes == 0) {
    if (!l_touch || !l_primed) return 0;
    Drain();
    Fetch(out, capacity, outbytes);
    return 0;
  }
  // A change taken here and raised again meanwhile is applied at the next chunk.
  if (!l_touch || g_fxchanged.exchange(0) != 0) {
    if (SetupEffects(2) != 0) {
      g_fxchanged.store(1);
      return 1;
    }
  }
  if (!l_touch || !l_params) {
    // Nothing to process with: the sound passes on unchanged.
    const int n = std::min(inbytes, capacity) & ~3;
    std::memcpy(out, in, static_cast<size_t>(n));
    *outbytes = n;
    return 0;
  }
  if (!l_primed) {
    l_touch->clear();
    l_owed = 0.0;
    l_primed = true;
  }
  const int frames = inbytes / 4;
  for (int done = 0; done < frames;) {
    const int n = std::min(kFxPieceFrames, frames - done);
    ToFloat(in + static_cast<size_t>(done) * 4, n * 2, l_infloat);
    l_touch->putSamples(l_infloat, static_cast<uint>(n));
    l_owed += n * l_outperin;
    done += n;
    Fetch(out, capacity, outbytes);
  }
  return 0;
}

int ReceiveEffects(uint8_t* out, int* outbytes) {
  if (BadParams("ReceiveEffects bad params", out, outbytes)) return 1;
  const int capacity = *outbytes;
  *outbytes = 0;
  if (l_touch) Fetch(out, capacity, outbytes);
  return 0;
}

const RunParameters* EffectsRunParameters() { return l_params.get(); }

void FreeEffects() {
  l_touch.reset();
  l_params.reset();
  g_fxbuffer.reset();
  l_primed = false;
  l_owed = 0.0;
  l_warmrate = 0;
}
