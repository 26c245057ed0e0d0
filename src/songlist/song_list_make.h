// Making song lists from files, folders, other lists and Audio CD tracks.
#pragma once

#include <string>

// Makes a song list of count items. *name in: "" lets the program choose the list file,
// a proposed name asks the user; out: the path of the resulting list. Returns 0 or 1.
int svSongListMake(int count, const char* const* items, std::string* name);
