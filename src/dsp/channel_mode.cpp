/*
 * Turns the volume, pan, separation and channel settings into gains, weights and a mode word, and
 * applies the mode and weights to sample blocks in place. The setters store a setting, publish
 * what follows from it in atomics and bring the main window into line. Relaxed order is enough for
 * these atomics, since none of them announces data held elsewhere. Mode and weights are set by
 * separate calls, so the weights have to be computed from the settings before a block relies on
 * them.
 */
#include "dsp/channel_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/status.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"

std::atomic<int32_t> g_outmode{kModeStereo};
std::atomic<float> g_panleft{0.5f};
std::atomic<float> g_panright{0.5f};
std::atomic<float> g_sepdirect{1.0f};
std::atomic<float> g_sepcross{0.0f};
std::atomic<int32_t> g_sepvalue{100};
std::atomic<int32_t> g_panvalue{50};
std::atomic<int32_t> g_leftgain{32767};
std::atomic<int32_t> g_rightgain{32767};

namespace {

constexpr int kLevelMax = 1000;
constexpr int32_t kUnityGain = 32767;

// Inverting -32768 gives 32768, which would wrap back to -32768 without the clamp.
int16_t Sat16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Product in single precision, truncated toward zero.
int Trunc(float v) { return static_cast<int>(v); }

bool IsMonoMixMode(int32_t mode) {
  int32_t low = mode & 0xFF;
  return low == kModeMonoMix || low == kModeMonoDiff;
}

void SetPanWeights(int v) {
  g_panvalue.store(v, std::memory_order_relaxed);
  g_panleft.store(static_cast<float>((100 - v) * 0.01), std::memory_order_relaxed);
  g_panright.store(static_cast<float>(v * 0.01), std::memory_order_relaxed);
}

// 100 keeps the channels apart (1 and 0), 50 gives 0.75 and 0.25, and 0 gives both sides the same
// average.
void SetSepWeights(int v) {
  double direct = 0.5 + v * 0.005;
  g_sepvalue.store(v, std::memory_order_relaxed);
  g_sepdirect.store(static_cast<float>(direct), std::memory_order_relaxed);
  g_sepcross.store(static_cast<float>(1.0 - direct), std::memory_order_relaxed);
}

int ClampLevel(int v) { return std::clamp(v, 0, kLevelMax); }

void RefreshLevels() {
  int left = svSetLoad(g_sets.volumeleft);
  int right = svSetLoad(g_sets.volumeright);
  SliderSetValue(WINDOWMAIN, ID_VOLLEFT, ClampLevel(left));
  SliderSetValue(WINDOWMAIN, ID_VOLRIGHT, ClampLevel(right));
  svApplyVolumeGains();
  StaticTextSetText(WINDOWMAIN, ID_LEFTTEXT, LevelText(left).c_str());
  StaticTextSetText(WINDOWMAIN, ID_RIGHTTEXT, LevelText(right).c_str());
}

// Stores v in one level; tied levels are clamped and copied to the other one.
void SetVolume(int32_t& mine, int32_t& other, int v) {
  // Untied levels are kept as given, even outside 0..1000; the slider, the gains and the text each
  // limit the value when they use it.
  svSetStore(mine, v);
  if (svSetLoad(g_sets.volumesplit) == 0) {
    int c = ClampLevel(v);
    svSetStore(mine, c);
    svSetStore(other, c);
  }
  RefreshLevels();
}

}  // namespace

// Works in a fixed order: channel choice with inversion, then narrowing, then swap. The inversion
// therefore enters the cross mix, and a swap moves the inverted sound to the left.
void ApplyOutputMode(int16_t* block, int frames) {
  const int32_t mode = g_outmode.load(std::memory_order_relaxed);
  const int32_t low = mode & 0xFF;
  const bool invert = svSetLoad(g_sets.invertright) != 0;
  const bool stereo = (mode & kModeStereo) != 0;
  const int sep = g_sepvalue.load(std::memory_order_relaxed);
  const bool narrow = stereo && sep < 100;
  const bool swap = stereo && (mode & kModeReverse) != 0;
  const bool mixes = low == kModeMonoMix || low == kModeMonoDiff || low == kModeLeft ||
                     low == kModeRight;
  if (!mixes && !invert && !narrow && !swap) return;  // full stereo: nothing to do
  const float panl = g_panleft.load(std::memory_order_relaxed);
  const float panr = g_panright.load(std::memory_order_relaxed);
  const float direct = g_sepdirect.load(std::memory_order_relaxed);
  const float cross = g_sepcross.load(std::memory_order_relaxed);
  for (int f = 0; f < frames; ++f, block += 2) {
    int l = block[0];
    int r = block[1];
    switch (low) {
      case kModeMonoMix:
      case kModeMonoDiff: {
        // Each side is truncated before the two are joined: at pan 50, 20001 and 10001 give 10000
        // + 5000 = 15000.
        int a = Trunc(static_cast<float>(l) * panl);
        int b = Trunc(static_cast<float>(r) * panr);
        int m = low == kModeMonoMix ? a + b : a - b;
        l = m;
        r = invert ? -m : m;
        break;
      }
      case kModeLeft:
        r = invert ? -l : l;
        break;
      case kModeRight:
        l = r;
        if (invert) r = -r;
        break;
      default:
        if (invert) r = -r;
        break;
    }
    if (narrow) {
      // Both results are made from the old pair before either is replaced. At separation 50, 8000
      // and 4000 become 7000 and 5000.
      int nl = Trunc(static_cast<float>(l) * direct + static_cast<float>(r) * cross);
      int nr = Trunc(static_cast<float>(r) * direct + static_cast<float>(l) * cross);
      l = nl;
      r = nr;
    }
    if (swap) std::swap(l, r);
    block[0] = Sat16(l);
    block[1] = Sat16(r);
  }
}

// The curve is exponential: 900 gives exp(-0.5) x 1000, rounded to 607. Level 1 still gives 7, so
// LevelText never takes the logarithm of 0.
int VolumeLevel(int v) {
  if (v <= 0) return 0;
  if (v >= kLevelMax) return kLevelMax;
  return static_cast<int>(std::floor(std::exp((v - 1000) * 0.005) * 1000.0 + 0.5));
}

// Level 900 gives 607 x 32767 / 1000 = 19889, and 1000 gives exactly 32767. The largest product,
// 32767000, fits in an int.
void svApplyVolumeGains() {
  int left = VolumeLevel(svSetLoad(g_sets.volumeleft)) * 32767 / 1000;
  int right = VolumeLevel(svSetLoad(g_sets.volumeright)) * 32767 / 1000;
  svSetChannelGains(left, right);
}

void svSetChannelGains(int32_t left, int32_t right) {
  auto clamp = [](int32_t g) { return g < 0 ? 0 : g > kUnityGain ? kUnityGain : g; };
  g_leftgain.store(clamp(left), std::memory_order_relaxed);
  g_rightgain.store(clamp(right), std::memory_order_relaxed);
}

std::string LevelText(int level) {
  if (level >= kLevelMax) return "max";
  if (level <= 0) return "-inf";
  // The gain the level gives, in true dB.
  char text[16];
  std::snprintf(text, sizeof text, "%0.1f", 20.0 * std::log10(VolumeLevel(level) / 1000.0));
  return text;
}

void SetVolumeLeft(int v) { SetVolume(g_sets.volumeleft, g_sets.volumeright, v); }

void SetVolumeRight(int v) { SetVolume(g_sets.volumeright, g_sets.volumeleft, v); }

// With tied levels the right one leads: its stepped and clamped value is copied to the left.
// Untied levels step separately, and the step is dropped only when both already sit at the limit
// in its direction.
void VolumeStep(int delta) {
  bool split = svSetLoad(g_sets.volumesplit) != 0;
  int left = svSetLoad(g_sets.volumeleft);
  int right = svSetLoad(g_sets.volumeright);
  if (split) {
    if (delta > 0 && left >= kLevelMax && right >= kLevelMax) return;
    if (delta < 0 && left <= 0 && right <= 0) return;
  }
  SetVolumeRight(right + delta);
  if (split) SetVolumeLeft(left + delta);
  char text[32];
  std::snprintf(text, sizeof text, "Volume %d%%", ClampLevel(svSetLoad(g_sets.volumeleft)) / 10);
  SetStatus(text);
}

// The current mode picks the setting, and its weights change at once. v is stored unclamped and
// the slider is not moved from here, so MixStep does both itself.
void SetMixValue(int v) {
  if (IsMonoMixMode(g_outmode.load(std::memory_order_relaxed))) {
    svSetStore(g_sets.monomix, v);
    SetPanWeights(v);
  } else {
    svSetStore(g_sets.stereowidth, v);
    SetSepWeights(v);
  }
  StaticTextSetValue(WINDOWMAIN, ID_MIXTEXT, v);
}

void MixStep(int delta) {
  bool mono = IsMonoMixMode(g_outmode.load(std::memory_order_relaxed));
  int v = std::clamp(svSetLoad(mono ? g_sets.monomix : g_sets.stereowidth) + delta, 0, 100);
  SetMixValue(v);
  SliderSetValue(WINDOWMAIN, ID_MIX, v);
}

// Fills both sets of weights whatever the mode, because SetOutputMode changes the mode without
// touching them.
void ComputeMixWeights() {
  SetSepWeights(svSetLoad(g_sets.stereowidth));
  SetPanWeights(svSetLoad(g_sets.monomix));
}

void SetOutputMode() {
  int32_t flags = svSetLoad(g_sets.monoflags);
  bool l = (flags & 1) != 0;
  bool r = (flags & 2) != 0;
  int32_t mode;
  const char* status = "Output Mono";
  CheckBoxSetValue(WINDOWMAIN, ID_MONOL, l);
  CheckBoxSetValue(WINDOWMAIN, ID_MONOR, r);
  // With exactly one box ticked, that side plays on both channels. There is nothing to pan or
  // separate, so the third box is hidden and the slider disabled.
  if (l != r) {
    mode = l ? kModeLeft : kModeRight;
    CheckBoxSetDescriptor(WINDOWMAIN, ID_MONO3, "");
    CheckBoxHide(WINDOWMAIN, ID_MONO3);
    SliderDisable(WINDOWMAIN, ID_MIX);
    StaticTextSetText(WINDOWMAIN, ID_MIXCAPTION, "");
    StaticTextSetText(WINDOWMAIN, ID_MIXBOTTOM, "");
    StaticTextSetText(WINDOWMAIN, ID_MIXTOP, "");
  } else {
    // Both ticked: the mono mix, the third box subtracts (bit 2). Neither: stereo, the
    // third box reverses (bit 3).
    bool third = (flags & (l ? 4 : 8)) != 0;
    int value;
    if (l) {
      mode = third ? kModeMonoDiff : kModeMonoMix;
      value = svSetLoad(g_sets.monomix);
    } else {
      // Flags 8 give mode 513: stereo stays in the low byte and the swap bit lies above it.
      mode = kModeStereo | (third ? kModeReverse : 0);
      status = "Output Stereo";
      value = svSetLoad(g_sets.stereowidth);
    }
    CheckBoxShow(WINDOWMAIN, ID_MONO3);
    CheckBoxSetDescriptor(WINDOWMAIN, ID_MONO3, l ? (third ? "L-R" : "L+R") : "rev");
    CheckBoxSetValue(WINDOWMAIN, ID_MONO3, third);
    SliderEnable(WINDOWMAIN, ID_MIX);
    StaticTextSetText(WINDOWMAIN, ID_MIXCAPTION, l ? "Pan" : "Sep");
    StaticTextSetText(WINDOWMAIN, ID_MIXBOTTOM, l ? "L" : "m");
    StaticTextSetText(WINDOWMAIN, ID_MIXTOP, l ? "R" : "s");
    SliderSetValue(WINDOWMAIN, ID_MIX, value);
    StaticTextSetValue(WINDOWMAIN, ID_MIXTEXT, value);
  }
  // Mode and swap bit travel in one word, so an audio thread sees either the old pair or the new
  // one.
  g_outmode.store(mode, std::memory_order_relaxed);
  StaticTextSetText(WINDOWMAIN, ID_OUTPUTMODETEXT, status);
  MenuCheck(MENU_SETTINGS, MENU_MONO, l || r);
}
