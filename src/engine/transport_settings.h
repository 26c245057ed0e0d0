// The settings that the main window's checks, sliders, spins and choosers change, and
// their menu items: each command stores the setting, then sets the matching menu check
// and main-window control, so that menu, window and settings always agree. GUI thread.
#pragma once

#include <string>

// ---- Play options ---------------------------------------------------------------------------
void SetRandom(int on);
void SetRepeatPlayed(int on);
void SetLoopLoaded(int on);
void SetLoopList(int on);
void SetSinglePlay(int on);
// Also moves a running play thread to its type's priority (on) or to normal (off).
void SetHighPriority(int on);
// "Spindown" is only stored: the main-window check clears it.
void ClearSpindown();

// ---- Output and buffer -------------------------------------------------------------------------
// Output 0 sound device, 1..4 a file type. A file type chosen while the output was the
// sound device turns "Single Play" on; the File Output window follows the choice.
void SetOutputType(int type);
// Buffer mode 0 memory, 1 virtual disk, 2 Direct. Memory mode chosen from another mode
// forgets the loaded group; the List window's views follow.
void SetBufferMode(int mode);
// The buffer size spin: by 1 MB in the virtual-disk mode, by 16 MB otherwise, held to
// 16..2047.
void BufferSizeStep(int delta);
// The List window's loaded-songs button: "Load" in the memory and virtual-disk modes,
// "(Direct)" and disabled in Direct mode.
void ShowLoadedButton();
// "Buffer %d" with the buffer size.
std::string BufferText(int megabytes);

// ---- Title ------------------------------------------------------------------------------------------
// Title mode 0 status line, 1 song name, 2 numbers; an out-of-range mode is taken as 0.
void SetTitleMode(int mode);
// The "TitleInfo" check: 0, 1, 2, then 0 again.
void CycleTitleMode();

// ---- Levels and channel mode ---------------------------------------------------------------------
// "Balance": the two volume levels move independently.
void SetBalance(int on);
// The per-channel spin arrows: +-1 on one level.
void VolumeLeftStep(int delta);
void VolumeRightStep(int delta);
// The channel mode boxes "L", "R" and the third box (subtract in the mono mix, reverse
// in stereo), mirrored in monoflags.
void SetMonoLeft(int on);
void SetMonoRight(int on);
void SetMonoThird(int on);
// The "Mono" menu item: "L" and "R" together.
void SetMono(int on);
void SetInvertRight(int on);
// The automatic limiter on (limitermode 6) or off (4); its check reads "0.0" while on,
// "Limit" while off.
void SetLimiter(int on);
// The limiter level 0..64 (32 = 0 dB, 0.5 dB per step) and its spin arrows.
void SetLimiterLevel(int level);
void LimiterLevelStep(int delta);
// The limiter level in dB as the main window shows it, "+04.0" for 40.
std::string LimiterLevelText(int level);

// ---- Equalizer switches (the effects switch: effects_settings.h) ----------------------
void SetEqualizerOn(int on);
void SetEq31Bands(int on);
void SetEqExtraOn(int on);
