// The transport commands: what the buttons, menu items, keys and the List window ask
// of the player. Each command only sets the player's flags and requests
// (player_state.h) and arms one of the main window's one-shot timers; the play timer's
// next step does the rest. Everything here runs on the GUI thread, also while the
// engine waits for a song to stop (it lets the toolkit run then).
#pragma once

#include <cstdint>

// ---- Play, Stop, Pause ----------------------------------------------------------------
// Play: starts a play session on the play timer (nothing while playing). With the
// Audio CD list current and no new list pending, the list is made anew from the drives
// that hold an Audio CD first; without one, "Insert an Audio CD or open another song
// list" is shown and nothing plays.
void OnButtonPlay();
// Stop: pause off, "Stopping..." (or "Stopped"), the output stops waiting for queued
// sound, and the stop request is raised.
void OnButtonStop();
// Pause on (only while playing) or off. Turning it off after the slider was moved
// during the pause seeks to the slider's time.
void OnButtonPause(int on);
// The Pause button and the Pause menu item: the opposite of the present state.
void TogglePause();
// Previous and Next song, in every buffer mode (see the definitions).
void OnButtonPrevious();
void OnButtonNext();

// ---- Quit ---------------------------------------------------------------------------------
// Quit: while a play session runs (also one still stopping), Spindown off, and the
// shutdown waits for the player to stop (Stop); while Make Catalog runs, the catalog
// is ended and the shutdown follows its end; otherwise the shutdown runs at once.
// The Quit button is disabled meanwhile.
void DoQuit();

// ---- Audio CD -------------------------------------------------------------------------------
// Play CD: the Audio CD list becomes the current list and plays ("Insert an Audio CD"
// without one). Nothing while playing, nor while a session is still stopping.
void OnMenuPlayCD();
// Eject CD: "Eject CD : Stop first" while playing or still stopping (the track's thread
// may still read the disc); otherwise every drive that holds an Audio CD is ejected.
void OnMenuEjectCD();

// ---- Choosing a song --------------------------------------------------------------------------
// Play index: the leading decimal digits of text ("12abc" is 12) must make a song
// number 1..g_nsongs; anything else (empty, no leading digit, 0, a number out of range
// however long) is ignored. The prompt window is closed either way. Returns the number
// taken, or 0.
int32_t PlayIndex(const char* text);
// A double-click on row of the List window: the song-list view plays that song of the
// list, the loaded-songs view that loaded song.
void ListDoubleClick(int32_t row);

// ---- A-B marks and the position slider ------------------------------------------------------
// Start (A) and end (B) mark on (at the current position, or the slider's time while
// paused) or off. A stays below B, B above A.
void SetMarkA(int on);
void SetMarkB(int on);
// The marks' spin arrows: delta steps of 100 ms, only while the mark is on; A stays in
// 0..B, B in A..the song's duration.
void NudgeMarkA(int delta);
void NudgeMarkB(int delta);
// "Repeat": at the end mark go back to the start mark.
void SetAbLoop(int on);
// The slider is being dragged to value (0..1000): the time under it is shown.
void PositionSliderDrag(int value);
// The slider was let go at value: during a play session its time becomes the slider
// time and a seek waits for the next display tick (or for pause off).
void PositionSliderRelease(int value);
// The slider's time for value: duration x value / 1000, in 64 bits.
int32_t SliderTime(int32_t duration, int value);

// ---- The list ----------------------------------------------------------------------------------
// "Zero List": every song of the list unplayed.
void OnMenuZeroList();

// ---- Notices in the title ----------------------------------------------------------------------
// A notice replaces the title for about a second: while a song plays, the next display
// tick restores the song title; in every other state (stopped, paused, between songs)
// the title-restore timer puts back the title the notice replaced.
// "key : <text>" in the title.
void ShowKeyMessage(const char* text);
// The volume step of the keys and the mouse wheel (+-50): "Volume %d%%" in the title.
void VolumeStepNotice(int delta);
// The title-restore timer's expiry: ends a notice still shown when no display tick
// comes (see above).
void OnTimerTitleRestore();
