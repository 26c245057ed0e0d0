// The columns of the List window's columns view of a song list: their kinds, header
// texts and factory widths, and the columns settings of a list, kept in a small text
// file of their own beside the list's settings file (".svs" there, ".svc" here), one
// key=value line each (settings/key_value_file.h):
//
//   columns=0|1                       the columns view on (1) or the one-column view (0)
//   shown=number,title,artist,...     the columns shown, in their order (at least one)
//   width.<column>=<pixels, 10..4000> a column's width, also of a column not shown
//
// A missing file is the factory columns (all seven, in kind order) with the columns
// view on; a line that does not read is logged and skipped (the setting keeps its
// factory value). The file is written whole through a temporary file and a rename.
// GUI thread.
#pragma once

#include <array>
#include <string>
#include <vector>

enum SongColumn : int {
  kColumnNumber = 0,  // the song's number in the list, from 1
  kColumnTitle,       // its title tag, else its file name
  kColumnArtist,
  kColumnAlbum,
  kColumnTrack,       // the track number; empty when none
  kColumnLength,      // m:ss, h:mm:ss from an hour; empty when not known
  kColumnFormat,      // "flac", "mp3", ...
  kSongColumnCount
};

struct SongColumnKind {
  const char* key;    // its name in the settings file
  const char* title;  // its header text
  int width;          // factory width in pixels
  bool right;         // right-aligned
};
// The kind of column kind (kColumn*); kind must be in range.
const SongColumnKind& SongColumnKindOf(int kind);

inline constexpr int kSongColumnMinWidth = 10;
inline constexpr int kSongColumnMaxWidth = 4000;

struct SongColumnSettings {
  bool columns = true;   // the columns view; false: the one-column view
  std::vector<int> shown;  // kinds shown, in order; never empty
  std::array<int, kSongColumnCount> widths{};  // per kind

  SongColumnSettings();  // the factory columns
  bool operator==(const SongColumnSettings&) const = default;
};

// The columns file of the list whose settings file is settingspath: its extension
// replaced by ".svc" ("" for an empty settingspath).
std::string SongColumnsPath(const std::string& settingspath);

// Reads the file at path into *settings, starting from the factory columns. 0, also
// for a missing file; 1 when it exists but cannot be read (logged).
int LoadSongColumns(const std::string& path, SongColumnSettings* settings);
// Writes settings to path (replacing the file). 0, or 1 after one log line.
int SaveSongColumns(const std::string& path, const SongColumnSettings& settings);
