// Opening song lists: the current list, its open file, the change-list timer's pending
// list, and the menu commands that open lists. Runs on the GUI thread.
#pragma once

#include "songlist/list_file.h"
#include "songlist/recent_lists.h"

// The open read handle of the current list while it is current (null when closed).
// OpenSongList opens it; the play loop reads songs through it.
extern StdioFile g_songlistfile;
// Closes the current list's file (before the file is replaced, or another list opens).
void CloseSongListFile();
// Opens the current list's file again after it was closed for a replacement that did
// not happen; songs and settings are not read again. 0 or 1.
int ReopenSongListFile();

// Makes path the current list: opens it, counts its songs, loads its settings, puts it
// first in the recent lists and refreshes the displays. 0 or 1.
int ChangeSongList(const char* path);
// Makes path the current list through the change-list timer (at once without a main
// window); a playing list is stopped first. 0, or ChangeSongListNow's result.
int ChangeSongListLater(const char* path);
// The change-list timer's action; without a main window (startup) it also creates the
// window, with the default settings when the list failed. 0 or 1.
int ChangeSongListNow(const char* path);
// The change-list timer expired: changes to the pending list, or, while the player is
// still stopping, waits another 100 ms.
void OnTimerListChange();
// Opens the current list file, counts its playable songs into g_nsongs and loads its
// settings (with Shift held only its play marks). 0; 1 no path, open or settings
// failure; 3 no playable song.
int OpenSongList();

// Menu "Open Song List...".
void OnMenuOpenSongList();
// Menu "Open Recent..." entry k (0..9).
void OnMenuOpenRecent(int k);
