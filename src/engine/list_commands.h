// The command handlers that open, make and describe song lists: changing the current
// list (at once or through the change-list timer), the menu items of the File menu for
// lists and catalogs, and files dropped on a window. GUI thread.
#pragma once

#include <string>
#include <vector>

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

// Menu "Open Song List...": a song list becomes the current list; an M3U, M3U8 or PLS
// playlist is made into the dropped-files list of its songs, which becomes current.
void OnMenuOpenSongList();
// Menu "Open Recent..." entry k (0..9).
void OnMenuOpenRecent(int k);
// Menu "Make Song List...": a list of one folder, saved under a name the user chooses,
// made the current list.
void OnMenuMakeSongList();
// Menu "Play Song Files...": a list of the chosen files, made current and played.
void OnMenuPlayFile();
// Files dropped on a window: a list of them (in name order) becomes the current list
// through the change-list timer.
void DropFilesMakeList(std::vector<std::string> names);
// Menu "Make Catalog": writes the catalog of the current list; Stop cancels it. Quit
// cancels it too, and the shutdown runs once the catalog's files are closed.
void OnMenuMakeCatalog();
// Menu "View Catalog": opens the catalog viewer on it, or says there is none.
void OnMenuViewCatalog();
