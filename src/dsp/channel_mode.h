// Volume and channel mode: the two volume levels and the channel gains they give (which
// the sound channel applies to every block it plays), the channel mode (stereo, mono mix L+R, difference L-R, left only, right
// only), the stereo separation, the mono pan, the channel swap and the right-channel
// inversion, and the main-window texts that show them.
//
// Threads: every setter runs on the GUI thread (svApplyVolumeGains also on the player's
// thread when a song's output opens); ApplyOutputMode runs on any output stage's thread
// and reads the mode and the weights once per block; the sound channel reads the gains
// once per block. Every value here is an atomic word, shared by all stages: the channel
// mode keeps no state from block to block.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Channel modes in the low byte of g_outmode; kModeReverse is added in stereo.
inline constexpr int32_t kModeStereo = 1;
inline constexpr int32_t kModeMonoMix = 2;    // (L + R) weighted by the pan
inline constexpr int32_t kModeLeft = 4;       // left channel only
inline constexpr int32_t kModeRight = 8;      // right channel only
inline constexpr int32_t kModeMonoDiff = 16;  // L - R weighted by the pan
inline constexpr int32_t kModeReverse = 512;  // stereo: swap the channels

// The channel mode; kModeStereo at start.
extern std::atomic<int32_t> g_outmode;
// Mono pan weights: (100 - monomix) x 0.01 and monomix x 0.01 (0.5 each at start).
extern std::atomic<float> g_panleft;
extern std::atomic<float> g_panright;
// Separation weights: 0.5 + stereowidth x 0.005 and 1 - that (1 and 0 at start).
extern std::atomic<float> g_sepdirect;
extern std::atomic<float> g_sepcross;
// Integer copies of stereowidth and monomix (100 and 50 at start).
extern std::atomic<int32_t> g_sepvalue;
extern std::atomic<int32_t> g_panvalue;

// Channel volume multipliers in 1.15 fixed point, 0..32767; 32767 leaves the channel
// untouched. Written by svSetChannelGains (svApplyVolumeGains), read by the sound channel
// for every block it plays (the volume is not applied to files).
extern std::atomic<int32_t> g_leftgain;
extern std::atomic<int32_t> g_rightgain;

// Applies g_outmode, invertright, the separation and the swap to frames stereo frames
// in place, saturating to 16 bits.
void ApplyOutputMode(int16_t* block, int frames);
// 0 for v <= 0, 1000 for v >= 1000, else exp((v - 1000) x 0.005) x 1000 rounded.
int VolumeLevel(int v);
// Sets the channel gains from the two volume settings.
void svApplyVolumeGains();
// Stores the two channel gains, each held to 0..32767.
void svSetChannelGains(int32_t left, int32_t right);
// The text of a level display: "max", "-inf", or the level's gain in dB,
// 20 x log10(VolumeLevel(level) / 1000), as "%0.1f".
std::string LevelText(int level);
// Store a volume level; tied levels (volumesplit 0) are clamped and copied to the other
// side. Both move the sliders, recompute the gains and refresh the level displays.
void SetVolumeLeft(int v);
void SetVolumeRight(int v);
// "VolumeUp" / "VolumeDown" (delta +50 / -50): steps the level(s) and shows
// "Volume %d%%" in the status line.
void VolumeStep(int delta);
// The "Pan"/"Sep" slider: monomix in the mono mix modes, stereowidth otherwise.
void SetMixValue(int v);
// The step buttons beside that slider: +-1, clamped to 0..100; moves the slider.
void MixStep(int delta);
// Recomputes the four weights and the two integer copies from the settings (at the
// start of playing).
void ComputeMixWeights();
// Derives g_outmode from the channel boxes (mirrored in monoflags) and sets up the
// boxes, the mix slider, the labels, the status text and the "Mono" menu check.
void SetOutputMode();
