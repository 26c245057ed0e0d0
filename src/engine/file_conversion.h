// Converting the current list to files: what Play writes while the settings' output is a
// file, its progress and its summary.
//
// Two forms share the progress and the summary:
//   - the parallel run: with Single Play off, no song asked for (Play Index, a
//     double-click) and more than one song at a time in the conversion settings, Play
//     converts every song of the list not yet marked played (every song with "Repeat
//     Played" on) on the conversion pool (convert_pool.h), as many at once as the
//     settings say. Each song is marked played once its file is complete; Stop ends
//     every running song and removes its partial file; a song that fails is logged and
//     the others go on. The A-B marks do not apply.
//   - the player's own file output, one song at a time (play_loop.h), as before.
// Either way a conversion ends at the list's end ("Loop List" would only write the same
// files again), the main window's title shows "Converting k of N: <song>", the File
// Output window a bar with the songs done, the time elapsed and left and the speed, and
// the end one summary box.
//
// GUI thread only; the pool's threads reach the run through its control and by waking
// the player.
#pragma once

#include <cstdint>
#include <string>

#include "engine/convert_pool.h"

// True when Play is to start the parallel run rather than the player's loop.
bool ConversionWanted();
// Starts the parallel run over the open list (state kPlayConverting). 0 when it runs,
// else the step's stop result (kStepStopped): nothing to convert (warned), no output
// folder (warned), or the user would not overwrite files that exist.
int StartConversion();
// One step of the parallel run: takes in the songs that ended, marks the written ones
// played, passes Stop on, shows the progress. 0 while it runs; kStepStopped once every
// song has ended (the summary shown, the list's marks saved).
int ConversionStep();
// True while the parallel run has songs running or not yet taken in.
bool ConversionRuns();
// Ends the parallel run at once (shutdown): the running songs are stopped and waited for.
void EndConversion();

// The conversion settings of the instance (svconvert.txt), the defaults when unreadable.
void LoadConversionSettings();
// Advanced Settings: songs converted at once (0: one per core), kept in the file.
void SetConvertJobs(int jobs);

// ---- The player's own file output, one song at a time ----
// A song of the player's file output starts (display: its name). total: the songs the
// session will write, counted at its first song.
void ConversionSongStarted(const char* display, int total);
// The song started last ended: written (ms: its length), failed, or cut short by the user.
void ConversionSongEnded(ConvertResult result, int64_t ms);
// The display tick of the player's file output: the bar and the times, with the current
// song's part done.
void ConversionTick(double part, double seconds);
// The player's session has ended (stopped: by the user): the summary, if a song was
// started.
void ConversionSessionEnded(bool stopped);

// ---- Shown by both ----
// While a conversion runs: true, with its title ("Converting k of N: <song>") in *title
// (title may be null).
bool ConversionTitle(std::string* title);
// The File Output window's line of what Play will write, from the settings and the
// list's marks (a window that is not open is left alone).
void ShowFileOutputPlan();
