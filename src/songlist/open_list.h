// Opening song lists: the current list and its open file. Runs on the GUI thread.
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

// Opens the current list file, counts its playable songs into g_nsongs and loads its
// settings (with Shift held only its play marks). 0; 1 no path, open or settings
// failure; 3 no playable song.
int OpenSongList();
