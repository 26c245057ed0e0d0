// Showing and hiding the child windows that the settings remember as open: the List,
// Equalizer, Effects and File Output windows. Each show makes the window when it does
// not exist, remembers it as open, checks its menu item (and its main-window check),
// places it at its rectangle of the size set in use and shows it while the main window
// is shown; each hide closes it and forgets it. GUI thread.
#pragma once

void DoWindowList(int show);
void DoWindowEq(int show);
void DoWindowEffects(int show);
// The File Output window of the current output type: every File Output window is
// closed first; one opens only when the output is a file and show is set. A missing
// output folder is warned about.
void DoWindowFileOut(int show);
// Show > File Output and its key: DoWindowFileOut, and when the window is asked for
// while the output is the sound device, a message box saying that the window belongs
// to file output and how to choose one.
void ShowFileOutCommand(int show);

// The File Output window's controls from the settings of the current output slot: the
// folder text and, for Ogg Vorbis, the bitrate and mode choosers; disabled while a
// session plays.
void FillFileOutWindow(int window);
// "Change folder": the folder dialog; a chosen folder becomes the output folder of the
// current output slot (a folder longer than the settings hold is refused with a
// warning) and is shown in the File Output window; a missing folder is warned about.
void ChangeFileOutFolder();
// The Ogg Vorbis choosers: the bitrate index 0..13 and the mode (0 stereo, 1 mono) of
// the current output slot. Values out of range are ignored.
void SetOggBitrate(int index);
void SetOggMode(int mode);

// The Advanced Settings window: its rectangle lives for the run (1, 1, 400 x 300 at
// start) and is kept when the window closes. Show makes the window when needed, places
// it and sets its check from the setting; hide closes it.
struct WindowRect {
  int x, y, width, height;
};
extern WindowRect g_advancedrect;
void DoWindowAdvanced(int show);
// The check "Close and re-open sound channel between songs".
void SetReopenChannel(int on);

// The Prompt Number window: show makes it when it does not exist, hide closes it.
void DoWindowPromptNum(int show);
