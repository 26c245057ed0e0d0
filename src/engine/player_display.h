// What the main window shows of the song being played: the title in its three modes,
// the position slider and the time texts. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

// The state of the position slider and the title notices, shared by the play loop and
// the transport commands (GUI thread only).
extern int32_t g_slidertime;    // ms chosen on the position slider
extern int32_t g_slidervalue;   // the slider's value 0..1000 (per mille of the song)
extern int32_t g_sliderseek;    // 1: a slider seek waits for the next display tick
extern int32_t g_sliderdrag;    // 1 while the user drags the slider
extern int32_t g_titlerestore;  // 1 while a short notice replaces the song title; the
                                // display tick counts it down and restores the title

// A time position in ms as "hh:mm:ss.t" (the time texts).
std::string TimeText(int32_t ms);
inline constexpr char kTimeUnknown[] = "--:--:--.-";

// The title of the current title mode: 0 the plain title, 1 the song's names
// (PlayingSongText: "Artist - Title", else its file name), 2 the numbers title. Clears the notice counter and refreshes the List window's view.
void ShowSongTitle();
// Title mode 2: list name, song numbers and the time left of the song.
void ShowNumbersTitle();
// ResetPositionDisplay (displays.h): slider at 0 and the position time unknown.
// Slider and position time from g_state; nothing while the duration is not known.
void ShowPosition();
