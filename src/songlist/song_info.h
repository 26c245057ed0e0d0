// The information lines of one song, written to a text file (the catalog) or appended
// as rows of the List window's song-info view.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// "1,234,567" / "1,234" / "123": a byte count with thousands separators.
std::string FormatThousands(int64_t value);

// Writes the song's information, each line as "%s\n" to file when one is given,
// otherwise as a row of the List window (when it exists): for an Audio CD track its
// duration; for a song file its size line. fromfile: read the song from disk (else from
// the song memory). Returns the file's size in bytes; 0 for CD tracks and on failure.
int64_t DumpSongInfo(const char* path, FILE* file, int fromfile);
