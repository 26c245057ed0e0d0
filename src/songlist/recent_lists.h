// The recent-lists file svrecentlistname.txt (instance settings folder): one song list
// path per line, most recent first, at most 10 lines. Runs on the GUI thread.
#pragma once

#include <string>
#include <vector>

inline constexpr int kRecentCount = 10;

// Reads the first line of the recent-lists file into the current list path. 0; 1 when
// the file cannot be opened, 2 when it is empty (logged; the path is then cleared).
int GetRecentSongListName();
// Up to 10 entries of the recent-lists file, in order, keeping only those whose file
// exists (the Open Recent submenu shows these). A missing file gives none. 0, or 1
// when the file exists but cannot be read.
int GetRecent(std::vector<std::string>* entries);
// Puts path first in the recent-lists file (exact comparison) and refreshes the Open
// Recent submenu. Nothing is written when it is first already. 0 or 1.
int UpdateRecent(const char* path);
