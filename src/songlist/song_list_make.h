// Making song lists from files, folders, other lists and Audio CD tracks.
//
// A list is always written to the temporary list svsonglisttmpf.svf first and copied to
// its final name only when it is complete. Runs on the GUI thread.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

// What one list making has written and met.
struct SongListCounters {
  int cdtracks = 0;       // Audio CD tracks written
  int files = 0;          // other song files written
  int lists = 0;          // song lists met (the three special lists not counted)
  int listsongs = 0;      // songs copied from those lists
  std::string firstlist;  // path of the first song list met
};

// One list making in progress.
struct SongListMaking {
  FILE* list = nullptr;  // the temporary list being written
  SongListCounters counts;
  // Folders already walked for the current item (device, inode): a link back to an
  // ancestor is met once, never followed round again.
  std::set<std::pair<dev_t, ino_t>> visited;
  int depth = 0;  // folders being walked, one inside the other
  // Playlists being read, one inside the other (device, inode): a playlist that names
  // itself, or one that names it, is not read round again.
  std::vector<std::pair<dev_t, ino_t>> playlists;
  int writeerror = 0;  // error number of the first failed write of the list, 0 none
};

// Folders nested deeper than this below a named folder are not walked (logged).
inline constexpr int kMaxFolderDepth = 128;
// A playlist may name playlists this many levels deep; deeper ones are skipped (logged).
inline constexpr int kMaxPlaylistNesting = 1;

// Makes a song list of count items (paths of songs, folders, lists, CD drive roots).
// *name in: "" (or name null) lets the program choose the list file (svdrop.svf, or
// svcda.svf for Audio CD tracks only); a proposed name asks the user with the save
// dialog. *name out: the path of the resulting list. A single ".svf" item, or a single
// song list that gave all the songs, is used as it is. Returns 0 or 1. A list that
// cannot be written (a full disk) or copied to its name is removed, with the
// temporary list, and shown: "Cannot write the song list '<file>':\n\n<error text>".
int svSongListMake(int count, const char* const* items, std::string* name);

// The steps of svSongListMake. Each returns 0 or 1 and logs its failures.
// Resolves every item in turn; an item that fails is logged and skipped.
int svSongListAddItems(SongListMaking* making, int count, const char* const* items);
// Resolves one path: a folder or an Audio CD drive root is walked, a song list has its
// songs copied, a playlist (M3U, M3U8, PLS) has its entries resolved, a song file is
// written. named: the user named this item (dropped, given on the command line,
// chosen, or an entry of a named playlist); entries met inside a folder are not named,
// and those that are not songs (playlists too) are skipped without a log line.
int svSongListResolveItem(SongListMaking* making, std::string path, bool named);
// Writes the tracks of the Audio CD in a drive root ("D:/"), or resolves the entries of
// a folder in name order (case ignored). A folder kMaxFolderDepth levels below the
// named one is skipped with "svSongListResolveFolder folders nested deeper than %d
// levels, skipped '%s'".
int svSongListResolveFolder(SongListMaking* making, const std::string& folder);
// Copies the playable lines of a song list.
int svSongListAddFromSongList(SongListMaking* making, const char* songlist);
// Resolves the entries of a playlist file (ReadPlaylist) in its order, each as a named
// item. A playlist kMaxPlaylistNesting levels below the named one is skipped with
// "svSongListAddFromPlaylist playlists nested deeper than %d levels, skipped '%s'", one
// already being read with "svSongListAddFromPlaylist playlist names itself, skipped '%s'".
int svSongListAddFromPlaylist(SongListMaking* making, const std::string& playlist);

// The save dialog of a song list file in the song lists folder, proposing the file name
// proposed. A path without ".svf" gets it, and an existing file is overwritten only when
// the user says so (the temporary list is taken as it is). playlists: the dialog offers
// M3U8 playlists as well, and a path ending in ".m3u8" or ".m3u" keeps its extension.
// 0 with the path in *chosen, or 1 when the user cancels or refuses.
int AskSongListFile(const char* proposed, std::string* chosen, bool playlists = false);

// "D:/...": a drive-letter path of the CD layer (a drive root or a track on it).
bool IsDrivePath(const std::string& path);
// The form a list keeps of an item: a relative path is made absolute against the
// current folder, so the list still works when the program runs from another folder; an
// absolute path and a CD drive path ("D:/...") stay as they are. When the current
// folder cannot be read the path is returned as it is (logged).
std::string LongForm(std::string path);

// Folder listing order: by name with case ignored, ties in byte order.
bool NameLess(const std::string& a, const std::string& b);
