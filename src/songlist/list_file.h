// Song list files (".svf"): plain text, one song path per line. Lines are written with
// "\n"; any run of CR and LF ends a line when reading (svfgets), so empty lines never
// count. A line starting with '#' is a comment. Every other line is the path of a song
// file or of an Audio CD track ("D:/Track07.cda"); the song with index i is the
// (i+1)-th line that passes FileIsPlayableNow. A line longer than the path capacity is
// skipped whole, with a log line.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

// Lines that are not playable are logged one by one up to this many per reading of a
// list; the rest are counted in one line, so a list of many missing songs neither fills
// the log nor reaches its error-burst limit.
inline constexpr int kListedNotPlayable = 5;

// Owns a stdio stream and closes it when it goes.
struct StdioCloser {
  void operator()(FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using StdioFile = std::unique_ptr<FILE, StdioCloser>;

// The name test: true when path ends with one of the 14 song file extensions or
// ".cda" (case ignored), or lies on an Audio CD. Otherwise it logs
// "FileIsPlayable not a playable file or on an Audio CD '<path>'" and is false.
bool FileIsPlayable(const char* path);
// The same test without the log line (for the entries met while walking a folder).
bool FileIsPlayableQuiet(const char* path);
// A song file that exists now, or a track of an Audio CD in a drive now.
bool FileIsPlayableNow(const char* path);

// The track number of an Audio CD track path: the two digits before ".cda" (or before
// the end of the path); 0 when there are none.
int CdTrackNumberOf(const char* path);

// True for a comment line.
inline bool IsCommentLine(const char* line) { return line[0] == '#'; }

// True when a and b name the same existing file (device and inode), whatever the names.
bool SameFile(const char* a, const char* b);
// True when a and b are the same path, or name the same existing file.
bool SamePathOrFile(const char* a, const char* b);

// The file name of path without a final ".svf" (case ignored) into *name: the list
// name the titles and the catalog use. False when path has no file name.
bool ListNameOf(const char* path, std::string* name);
