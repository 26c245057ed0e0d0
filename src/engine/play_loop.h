// The player's state machine (g_playstate, player_state.h), driven by the main
// window's one-shot play timer on the GUI thread. Each expiry runs one step: prepare
// the list and the song memory or virtual disk, fill the next group (song_buffer.h),
// start the current song's play thread, watch it (A-B marks, position, title, limiter
// display), stop it at its end or on request, and choose what comes next. The play
// timer is re-armed only at the end of a step, so steps never overlap.
//
// While it waits for a play thread to end, the engine sleeps a few milliseconds per
// round and lets the toolkit run its pending events, so commands keep working; they
// only set flags that the next check reads.
#pragma once

#include <cstdint>
#include <string>

// Results of PlayerStep besides 0 (go on).
inline constexpr int kStepStopped = 1;     // stop request, or a fill or virtual-disk problem
inline constexpr int kStepNoList = 3;      // the song list cannot be opened
inline constexpr int kStepNoSongMem = 4;   // no song memory

// The play timer's handler: one step, then the timer again (100 ms while the end mark
// is on, else 1000 ms), or, once stopped, "Stopped", the controls enabled again and,
// with g_quitafter, the shutdown.
void OnTimerPlay();
// Runs a step of the player on the GUI thread soon (any thread): the step's work comes
// earlier than the next tick. Nothing once the player has stopped.
void WakePlayerSoon();
// One step of the state machine. 0 to go on, or kStepStopped, kStepNoList,
// kStepNoSongMem to stop.
int PlayerStep();
// The song-level part of a step: begins a group, starts, watches and stops songs.
// 1 when the stop request ended the song (or the output file could not be made), else 0.
int PlayLoop();
// The warning of a session whose sound device would not open, with the device's reason
// (SDL's error text; "" none): "No sound device could be opened:\n\n<reason>\n\nThe
// player has stopped." The session stops at the first song whose device open failed.
std::string NoSoundDeviceText(const std::string& reason);
// Starts the play thread of the song at path by its type; the thread reads the song's
// tags before it plays (its gain, its output file's tags, its names: ShowSongNames). 0; -1 for a path of unknown
// type; 1 for a type that is not played, a type without a player, or when no thread
// could be started ("LaunchPlayThread svThreadCreate error %d").
int LaunchPlayThread(const char* path);
// Shows the names the play thread read of the song playing (its title, artist and
// album) once it has read them: into the song record (g_state.names), the title (mode
// 1, unless a short notice holds it; it follows then) and the List window. True when
// the song's names are shown (now or before), false while its thread has not read them
// yet. GUI thread; the play thread posts it when it has read the song's tags, and the
// song's end calls it for names whose posted call has not run.
bool ShowSongNames();
// Asks the current play thread to seek to ms, unless a seek is already pending
// (g_seekbusy). A type that cannot seek leaves g_seekbusy 0.
void SeekSong(int32_t ms);
// The limiter display of the display tick (automatic limiter on, MPEG audio songs):
// shows the limiter's gain in dB on the limiter button, and asks the MP3 play thread
// to reset the limiter when the gain and the limiter level together fall below -20 dB.
void UpdateLimiterDisplay();

