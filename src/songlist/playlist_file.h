// Playlists of other players read into the songs they name, and the current list
// written as one:
//   M3U  (".m3u")  lines of paths or URIs; "#EXTINF:<seconds>,<title>" before an entry
//                  gives its length and title, any other '#' line is a comment. Each line
//                  is taken as UTF-8 where it is valid UTF-8, otherwise as Latin-1 and
//                  converted to UTF-8.
//   M3U8 (".m3u8") the same, always UTF-8.
//   PLS  (".pls")  an INI text: "[playlist]" with FileN=, TitleN=, LengthN= (N from 1)
//                  and NumberOfEntries=; entries go in the order of N, whatever the order
//                  of the lines. NumberOfEntries is not trusted: every FileN counts. Keys
//                  of other sections are ignored. Lines are decoded as for M3U.
// A UTF-8 byte order mark at the start is skipped; CR LF, LF and CR all end a line;
// spaces and tabs around an entry are dropped.
//
// An entry is a path (a relative one is taken from the playlist's folder) or a URI:
// "file:" URIs of this machine (no host, or "localhost") are decoded (%XX) to their
// paths; any other URI ("http://", "https://", "rtsp://", ...) and a drive path of
// another system ("C:\...") are not local. Paths are made lexically normal ("a/./b/../c"
// is "a/c").
//
// Titles and lengths stay in memory with their entries (PlaylistEntry): the song list
// files have no room for them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class PlaylistFormat { kNone, kM3u, kM3u8, kPls };

// By the file name's extension (case ignored): ".m3u", ".m3u8", ".pls"; else kNone.
PlaylistFormat PlaylistFormatOf(const char* path);
inline bool IsPlaylistFile(const char* path) { return PlaylistFormatOf(path) != PlaylistFormat::kNone; }

struct PlaylistEntry {
  std::string path;   // an absolute path
  std::string title;  // UTF-8; "" when the playlist gives none
  int seconds = -1;   // the length the playlist gives; -1 unknown
  bool operator==(const PlaylistEntry&) const = default;
};

struct Playlist {
  std::vector<PlaylistEntry> entries;  // the local entries, in the playlist's order
  int skipped = 0;                     // entries left out: not local (or, read, not found)
};

// The entries of a playlist's text, relative ones taken from folder (an absolute
// path). Nothing is looked up on disk: only entries that are not local are skipped.
Playlist ParsePlaylistText(std::string_view text, PlaylistFormat format, const std::string& folder);

// Reads the playlist file at path (format by its extension; an absolute path) into *out:
// the entries that exist now (a file or a folder) are kept. When entries are left out
// it logs one line, "ReadPlaylist <n> entries of '<path>' skipped: not found or not
// local" ("1 entry" for one). Returns 0, or 1 with "ReadPlaylist svfopen failed on
// '<path>'", "ReadPlaylist read error errno=<e> '<path>'" or "ReadPlaylist larger than
// <n> bytes, skipped '<path>'" (out is then empty).
int ReadPlaylist(const char* path, Playlist* out);

// Largest playlist file that is read.
inline constexpr long kMaxPlaylistBytes = 16L << 20;

// The path of a local "file:" URI ("file:///a%20b.mp3", "file://localhost/x",
// "file:/x"): true with the decoded path in *path; false for anything else, a host other
// than localhost, or a "%00", "%0A" or "%0D" (no list line holds those).
bool FileUriToPath(std::string_view uri, std::string* path);

// The M3U8 text of entries: "#EXTM3U", then for each entry "#EXTINF:<seconds>,<title>"
// when a title or a length is known (a missing title is the file name without its
// extension, a missing length -1), and its path. Lines end with "\n".
std::string M3u8Text(const std::vector<PlaylistEntry>& entries);

// Writes M3u8Text(entries) to path by replacement (a failed write leaves an old file
// whole). 0, or 1 with "WritePlaylist cannot write errno=<e> '<path>'".
int WritePlaylist(const char* path, const std::vector<PlaylistEntry>& entries);
