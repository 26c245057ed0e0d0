// File, folder, path and text helpers for the program's own files, song paths and
// time texts.
//
// Paths are zero-terminated byte strings as the file system has them, with kPathSep as
// the separator. The helpers check their arguments and log their failures with one
// line that starts with the helper's name; they return 0 for success unless stated
// otherwise. Output buffers are never written past the size given: a result that does
// not fit is a logged failure, never a silent cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// ---- Files and folders ------------------------------------------------------------------

// fopen (the stream is not inherited by programs this one starts). nullptr on failure;
// the caller logs it.
FILE* svfopen(const char* path, const char* mode);
// Deletes a file: 0, or -1 with errno set.
int svunlink(const char* path);
// Creates one folder (not its parents): 0, or 1 with "svCreateDir null dirname" /
// "svCreateDir failed errno=%d '%s'".
int svCreateDir(const char* path);
// True when path is a regular file / a folder (links followed). An empty path logs
// "svFileExists null filepath" / "svDirExists null dirname".
bool svFileExists(const char* path);
bool svDirExists(const char* path);
// Deletes every entry of a virtual-disk temporary folder, whose last path element must
// be "svvdisktmp" with the instance number; any other folder is refused (1) and left
// alone. Subfolders are not descended into. 0, or 1 when refused or not listable.
int svClearDir(const char* dir);
// Copies a file, replacing the target. Refuses (1) a target that is the source itself
// under any name (same device and inode), which would otherwise be truncated.
// 0, 1 (open, write or same file), 2 (read), 3 (closing the source), 4 (closing the target).
int svFileCopy(const char* from, const char* to);

// ---- Folders of the program --------------------------------------------------------------

// The current folder into buf; buf, or nullptr (logged) on failure.
char* svgetcwd(char* buf, size_t size);
// The home folder into buf (home_folder.h says which folder): $SONIVAR_HOME, the folder
// of the program file, or for an installed program the user's data folder, which is
// created with its parents; no trailing separator. buf, or nullptr (logged).
char* svgetsonivardir(char* buf, size_t size);

// ---- Paths ------------------------------------------------------------------------------------

// The text after the last separator (the whole path when there is none) into out.
// 1 for a missing or empty path, a path that ends with a separator, or a name that does
// not fit outsize (logged); else 0.
int FilenameFromPathname(const char* path, char* out, size_t outsize);
// Cuts path at the last "." of its file name (a dot in a folder name is not an
// extension). 0 for a missing or empty path, else 1.
int CutExtension(char* path);
// True when path ends with ext, case ignored, and is longer than ext.
bool HasExtension(const char* path, const char* ext);

// ---- Texts -------------------------------------------------------------------------------------

// 0 when a and b are equal with case ignored; 1 otherwise or when one is missing.
int StrEqualNoCase(const char* a, const char* b);
// The first occurrence of word in text with case ignored, or nullptr.
const char* StrFindNoCase(const char* text, const char* word);
// Reads the leading decimal digits of text into *out (0 when there are none).
// 0, or 1 (out unchanged) when the value does not fit 32 bits or a pointer is missing.
int ParseDecimal(const char* text, int32_t* out);
// "h:mm:ss" from one hour up, "m:ss" below, "?" for a negative value.
std::string FormatSeconds(int32_t seconds);
// "hh:mm:ss.t" (hours, minutes, seconds, tenths); "?" for a negative value.
std::string FormatMilliseconds(int32_t ms);

// Reads one line of a text file into buf (at most size - 1 bytes and a zero). Any run
// of CR and LF ends a line, so empty lines are skipped and either convention is read;
// a line longer than size - 1 bytes is skipped whole ("svfgets line of %zu bytes longer
// than %zu, skipped") and the next one read. Returns buf, or nullptr at the
// end of the file, on a read error ("svfgets 1 fgetc errno=%d" while reading the line,
// "svfgets 2 fgetc errno=%d" while skipping its end) or for bad arguments (size < 2).
char* svfgets(char* buf, size_t size, FILE* f);

// A ".lnk" shortcut cannot be followed on this system (symbolic links are followed by
// the file system itself): logs and returns 1, path unchanged.
int svWinResolveShortcut(char* path, size_t size);
