// Opening song lists and the recent-lists file.
#pragma once

// Makes path the current list through the change-list timer (at once without a window).
int ChangeSongListLater(const char* path);
// The change-list timer's action; without a main window it also creates the window.
int ChangeSongListNow(const char* path);
// Opens the current list file, counts its songs, loads its settings. 0, 1 or 3.
int OpenSongList();
// Reads the first line of the recent-lists file into the current list path. 0, 1 or 2.
int GetRecentSongListName();
