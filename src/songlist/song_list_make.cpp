/*
 * Turns a mix of songs, folders, song lists, playlists, shortcuts and CD drives into one song
 * list. svSongListMake opens the temporary list and passes the items to svSongListResolveItem,
 * which writes a line or hands over to the folder, list or playlist step; folders and playlists
 * call back into it for what they hold. SongListMaking goes through this recursion with the open
 * file, the counts, the first write error and the records that stop loops. At the end the counts
 * decide between returning an existing list, making none, and copying the temporary list to its
 * final path.
 */
#include "songlist/song_list_make.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cd/cd_tracks.h"
#include "platform/app_paths.h"
#include "core/player_state.h"
#include "core/status.h"
#include "cd/cd_drives.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "songlist/list_file.h"
#include "songlist/open_list.h"
#include "songlist/playlist_file.h"

namespace {

constexpr char kSaveListMessage[] = "Enter a new songlist name or select a list to overwrite";
constexpr char kOverwriteQuestion[] = "This songlist already exists and will be overwritten\n\n'";

bool IsDriveRoot(const std::string& path) { return path.size() == 3 && IsDrivePath(path); }

bool HasLineBreak(const std::string& path) { return path.find_first_of("\r\n") != std::string::npos; }

// The path as a log line can hold it: line breaks shown as '?'.
std::string Printable(std::string path) {
  std::replace_if(path.begin(), path.end(), [](char c) { return c == '\r' || c == '\n'; }, '?');
  return path;
}

// A folder that ends in a separator, such as a root, must not get a second one.
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == kPathSep) return folder + name;
  return folder + kPathSep + name;
}

// The program's own lists: dropped files, CD tracks and the temporary list. A path that is not set
// is passed over.
bool IsSpecialList(const std::string& path) {
  for (const std::string* special : {&g_droplistpath, &g_cdalistpath, &g_tmplistpath})
    if (!special->empty() && SamePathOrFile(path.c_str(), special->c_str())) return true;
  return false;
}

// Writes one line of the list; the error number of the first failed write is kept.
bool WriteLine(SongListMaking* making, const char* path) {
  if (std::fprintf(making->list, "%s\n", path) >= 0) return true;
  // Only the first error is kept, as it tells the cause best. EIO stands in when errno is 0,
  // because a writeerror of 0 means that nothing failed.
  if (making->writeerror == 0) making->writeerror = errno != 0 ? errno : EIO;
  return false;
}

// The temporary list could not be written or copied: it is removed and the user told.
int ListWriteFailed(const std::string& file, int error) {
  // A temporary list that is already gone is no failure.
  if (svunlink(g_tmplistpath.c_str()) != 0 && errno != ENOENT)
    svLog("svSongListMake svunlink errno=%d '%s'", errno, g_tmplistpath.c_str());
  const std::string text = "Cannot write the song list '" + file + "':\n\n" + std::strerror(error);
  ShowWarning(text.c_str());
  return 1;
}

}  // namespace

bool IsDrivePath(const std::string& path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         path[2] == kPathSep;
}

// Makes a relative path absolute from the current folder: "./a/b.mp3" in "/music" becomes
// "/music/a/b.mp3". Only leading "./" parts are dropped; ".." stays in the path. If the current
// folder cannot be had, the path comes back unchanged.
std::string LongForm(std::string path) {
  if (path.empty() || path[0] == kPathSep || IsDrivePath(path)) return path;
  char cwd[kPathCapacity];
  if (svgetcwd(cwd, sizeof cwd) == nullptr) return path;
  while (path.compare(0, 2, "./") == 0) path.erase(0, 2);
  std::string folder = cwd;
  if (folder.empty() || folder.back() != kPathSep) folder += kPathSep;
  return folder + path;
}

// Names that differ only in case are ordered by their bytes, so the result does not depend on the
// order in which the folder lists them.
bool NameLess(const std::string& a, const std::string& b) {
  int c = strcasecmp(a.c_str(), b.c_str());
  return c != 0 ? c < 0 : a < b;
}

// Returns 0 with a name to write to, or 1 when the dialog or the overwrite question is not
// confirmed.
int AskSongListFile(const char* proposed, std::string* chosen, bool playlists) {
  std::string filter = g_title + " file (.svf)|*.svf";
  if (playlists) filter += "|M3U8 playlist (.m3u8)|*.m3u8";
  if (FileDialog(chosen, WINDOWMAIN, kSaveListMessage, g_songlistsdir.c_str(), proposed,
                 filter.c_str(), SV_FD_SAVE) != 0)
    return 1;
  // The temporary list is accepted without the overwrite question.
  if (SamePathOrFile(chosen->c_str(), g_tmplistpath.c_str())) return 0;
  const PlaylistFormat format = PlaylistFormatOf(chosen->c_str());
  const bool playlist = playlists && (format == PlaylistFormat::kM3u8 || format == PlaylistFormat::kM3u);
  // The extension is added before the existence test, so the question is about the file that will
  // really be written. Without playlists "x.m3u8" becomes "x.m3u8.svf".
  if (!playlist && !HasExtension(chosen->c_str(), ".svf")) *chosen += ".svf";
  if (!svFileExists(chosen->c_str())) return 0;
  const std::string question = kOverwriteQuestion + *chosen + "'";
  return ShowMessage(question.c_str(), "CONTINUE ?", SV_YES_NO | SV_ICON_QUESTION) == SV_YES ? 0 : 1;
}

// Copies the playable lines of another list. They do not pass through svSongListResolveItem, so
// they are neither made absolute nor expanded, and they count as listsongs, apart from the files
// found directly.
int svSongListAddFromSongList(SongListMaking* making, const char* songlist) {
  StdioFile in(svfopen(songlist, "r"));
  if (!in) {
    svLog("svSongListAddFromSongList svfopen failed on '%s'", songlist);
    return 1;
  }
  SongListCounters& counts = making->counts;
  char line[kPathCapacity];
  while (svfgets(line, sizeof line, in.get()) != nullptr) {
    if (IsCommentLine(line) || !FileIsPlayable(line)) continue;
    if (!WriteLine(making, line)) {
      svLog("svSongListAddFromSongList fprintf errno=%d", errno);
      return 1;
    }
    ++counts.listsongs;
    if (WindowExists(WINDOWMAIN)) {
      const std::string title = "Scanning..." + std::to_string(counts.files + counts.listsongs);
      WindowSetTitle(WINDOWMAIN, title.c_str());
    }
  }
  return 0;
}

// making->playlists is a stack of the playlists being read at this moment, pushed before the
// entries and popped after them. A playlist that names itself, directly or through others, is
// found on it, while one named twice side by side is read both times.
int svSongListAddFromPlaylist(SongListMaking* making, const std::string& playlist) {
  if (static_cast<int>(making->playlists.size()) > kMaxPlaylistNesting) {
    svLog("svSongListAddFromPlaylist playlists nested deeper than %d levels, skipped '%s'",
          kMaxPlaylistNesting, Printable(playlist).c_str());
    return 0;
  }
  struct stat st{};
  if (stat(playlist.c_str(), &st) == 0) {
    // Device and inode identify the file, so another spelling of the path or a link to it is
    // recognised too.
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(making->playlists.begin(), making->playlists.end(), id) != making->playlists.end()) {
      svLog("svSongListAddFromPlaylist playlist names itself, skipped '%s'", Printable(playlist).c_str());
      return 0;
    }
    making->playlists.push_back(id);
  } else {
    // The placeholder keeps the stack balanced with the pop below.
    making->playlists.push_back({0, 0});  // ReadPlaylist says why it cannot be read
  }
  Playlist list;
  const int read = ReadPlaylist(playlist.c_str(), &list);
  // Entries count as named, so folders, song lists and further playlists among them are expanded.
  // The result of each is ignored: one bad entry does not fail the playlist.
  for (const PlaylistEntry& entry : list.entries) svSongListResolveItem(making, entry.path, true);
  making->playlists.pop_back();
  return read;
}

int svSongListResolveFolder(SongListMaking* making, const std::string& folder) {
  // A drive root is tried as an audio CD first; its tracks are written by number, so track 3 is
  // "Track03.cda". Without a CD it goes on as an ordinary folder.
  if (IsDriveRoot(folder)) {
    const int drive = IsAudioCd((folder + "Track01.cda").c_str());
    if (drive != 0) {
      const int tracks = CdaDriveTrackCount(drive);
      for (int t = 1; t <= tracks; ++t) {
        if (CdaDriveTrackIsData(drive, t)) continue;  // an enhanced CD's data: no song
        char number[16];
        std::snprintf(number, sizeof number, "%02d", t);
        const std::string track = folder + "Track" + number + ".cda";
        if (!WriteLine(making, track.c_str())) {
          svLog("svSongListResolveFolder fprintf errno=%d'", errno);
          return 1;
        }
        ++making->counts.cdtracks;
      }
      return 0;
    }
  }

  struct stat st{};
  if (stat(folder.c_str(), &st) != 0) {
    svLog("svSongListResolveFolder cannot list errno=%d '%s'", errno, folder.c_str());
    return 1;
  }
  // Recorded before the descent, so a link back to a folder above is caught when it is met. A
  // folder reachable by two ways within one walk is listed once.
  if (!making->visited.insert({st.st_dev, st.st_ino}).second) {
    svLog("svSongListResolveFolder folder met again through a link, skipped '%s'", folder.c_str());
    return 0;
  }

  if (making->depth >= kMaxFolderDepth) {
    svLog("svSongListResolveFolder folders nested deeper than %d levels, skipped '%s'",
          kMaxFolderDepth, Printable(folder).c_str());
    return 0;
  }

  // The listing is read to its end before any entry is resolved: this allows sorting, and an error
  // in the middle leaves the folder out as a whole.
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) {
    svLog("svSongListResolveFolder cannot list errno=%d '%s'", ec.value(), folder.c_str());
    return 1;
  }
  std::sort(names.begin(), names.end(), NameLess);
  // Entries that fail are logged by the item step and skipped.
  ++making->depth;
  // Entries are passed as not named, so shortcuts and playlists inside a folder are left out.
  for (const std::string& name : names) svSongListResolveItem(making, Join(folder, name), false);
  --making->depth;
  return 0;
}

// Sorts out one item by a fixed order of tests: shortcut, folder or CD drive, song list, playlist,
// then song. named is true for what the user or a playlist asked for and false for what a folder
// walk came upon. Returns 1 for a failure; an item that is merely left out gives 0.
int svSongListResolveItem(SongListMaking* making, std::string path, bool named) {
  if (path.empty()) {
    svLog("svSongListResolveItem empty path");
    return 1;
  }
  path = LongForm(std::move(path));
  // Tested on the absolute form. The equal case is refused as well, since the terminating null
  // needs the last byte.
  if (path.size() >= static_cast<size_t>(kPathCapacity)) {
    svLog("svSongListResolveItem path longer than %d bytes '%s'", kPathCapacity - 1,
          Printable(path).c_str());
    return 1;
  }

  if (HasExtension(path.c_str(), ".lnk")) {
    // Shortcut files of another system; inside a folder they are not songs.
    if (!named) return 0;
    // On the heap: this function is entered once per level of a folder walk.
    std::vector<char> target(path.begin(), path.end());
    // Widened to full capacity so that the target, which may be longer than the shortcut's path,
    // fits in the same buffer.
    target.resize(kPathCapacity, '\0');
    if (svWinResolveShortcut(target.data(), target.size()) != 0) {
      svLog("svSongListResolveItem svWinResolveShortcut failed on '%s'", path.c_str());
      return 1;
    }
    // The target goes on through the tests below, so a shortcut may lead to a folder, a list or a
    // song. A target that is a shortcut itself is not resolved again.
    path = target.data();
  }

  // The second test is for a drive with an audio CD whose root does not exist as a folder.
  if (svDirExists(path.c_str()) || (IsDriveRoot(path) && IsAudioCd(path.c_str()) != 0)) {
    // Each named folder starts a new walk, so a folder given twice is listed twice. Named items do
    // not arise inside a walk, because playlists are skipped there, so this cannot undo the loop
    // check of a running walk.
    if (named) making->visited.clear();
    if (svSongListResolveFolder(making, path) != 0) {
      svLog("svSongListResolveItem svSongListResolveFolder failed on '%s'", Printable(path).c_str());
      return 1;
    }
    return 0;
  }

  SongListCounters& counts = making->counts;
  if (HasExtension(path.c_str(), ".svf")) {
    // The temporary list is being written at this moment and would otherwise be read into itself
    // when its folder is added.
    if (IsSpecialList(path)) return 0;
    // The first list is remembered because svSongListMake returns it unchanged when it turns out
    // to be the only source.
    if (++counts.lists == 1) counts.firstlist = path;
    if (svSongListAddFromSongList(making, path.c_str()) != 0) {
      svLog("svSongListResolveItem svSongListAddFromSongList failed on '%s'", Printable(path).c_str());
      return 1;
    }
    return 0;
  }

  if (IsPlaylistFile(path.c_str())) {
    // The playlists that lie beside the songs of a folder name those same songs.
    if (!named) return 0;
    if (svSongListAddFromPlaylist(making, path) != 0) {
      svLog("svSongListResolveItem svSongListAddFromPlaylist failed on '%s'", Printable(path).c_str());
      return 1;
    }
    return 0;
  }

  if (!(named ? FileIsPlayable(path.c_str()) : FileIsPlayableQuiet(path.c_str()))) return 0;
  // A list holds one path per line, so such a path would come back as two wrong ones.
  if (HasLineBreak(path)) {
    svLog("svSongListResolveItem a path with a line break cannot be kept in a list, skipped '%s'",
          Printable(path).c_str());
    return 0;
  }
  if (!WriteLine(making, path.c_str())) {
    svLog("svSongListResolveItem fprintf errno=%d", errno);
    return 1;
  }
  if (IsAudioCd(path.c_str()) != 0)
    ++counts.cdtracks;
  else
    ++counts.files;
  return 0;
}

// Failed items are logged and the rest still go in, so the result is 0 in every case. A null item
// is treated as an empty path, which fails in the item step.
int svSongListAddItems(SongListMaking* making, int count, const char* const* items) {
  for (int i = 0; i < count; ++i) {
    const char* item = items[i] != nullptr ? items[i] : "";
    if (svSongListResolveItem(making, item, true) != 0)
      svLog("svSongListAddItems svSongListResolveItem failed on '%s'", Printable(item).c_str());
  }
  return 0;
}

int svSongListMake(int count, const char* const* items, std::string* name) {
  if (count < 0 || (count > 0 && items == nullptr)) {
    svLog("svSongListMake null items");
    return 1;
  }
  // A single song list needs no new file: its absolute path is the answer, and nothing is read or
  // written.
  if (count == 1 && items[0] != nullptr && HasExtension(items[0], ".svf")) {
    if (name != nullptr) *name = LongForm(items[0]);
    return 0;
  }

  SongListMaking making;
  {
    StdioFile out(svfopen(g_tmplistpath.c_str(), "w"));
    if (!out) {
      svLog("svSongListMake svfopen failed on '%s'", g_tmplistpath.c_str());
      return 1;
    }
    making.list = out.get();
    svSongListAddItems(&making, count, items);
    // The file is closed below, so the pointer must not outlive it.
    making.list = nullptr;
    // Lines may sit in the buffer until now, so a full disk can show up first at the flush or the
    // close. Both feed writeerror, which decides whether the list is usable.
    if (std::fflush(out.get()) != 0 && making.writeerror == 0) making.writeerror = errno;
    if (std::fclose(out.release()) != 0) {
      svLog("svSongListMake fclose errno=%d '%s'", errno, g_tmplistpath.c_str());
      if (making.writeerror == 0) making.writeerror = errno != 0 ? errno : EIO;
    }
    if (making.writeerror != 0) {
      svLog("svSongListMake write failed errno=%d '%s'", making.writeerror, g_tmplistpath.c_str());
      return ListWriteFailed(g_tmplistpath, making.writeerror);
    }
  }

  const SongListCounters& counts = making.counts;
  // Only song lists, or nothing, were given. One list with playable songs is returned itself; two
  // or more go on and are merged into a new list.
  if (counts.cdtracks == 0 && counts.files == 0) {
    if (counts.lists == 1 && counts.listsongs > 0) {
      if (name != nullptr) *name = counts.firstlist;
      return 0;
    }
    // Nothing to play: an existing list is never replaced by an empty one.
    if (counts.listsongs == 0) {
      svLog("svSongListMake no items for a new songlist");
      return 1;
    }
  }

  std::string chosen;
  // A name passed in is only a proposal for the dialog. Without one the target follows the counts:
  // 12 CD tracks alone go to the CD list, while 3 files with 12 tracks, or merged lists, go to the
  // drop list.
  if (name != nullptr && !name->empty()) {
    char file[kPathCapacity] = "";
    if (FilenameFromPathname(name->c_str(), file, sizeof file) != 0) {
      svLog("svSongListMake failed to get filename from '%s'", name->c_str());
      file[0] = '\0';
    }
    if (AskSongListFile(file, &chosen) != 0) return 1;
  } else {
    chosen = counts.files > 0 || counts.cdtracks == 0 ? g_droplistpath : g_cdalistpath;
  }

  const bool current = g_songlistpath[0] != '\0' && SamePathOrFile(chosen.c_str(), g_songlistpath);
  // The current list is closed before its file is replaced. The failure paths below open it again;
  // after success this function does not.
  if (current) CloseSongListFile();
  // When the temporary list itself was chosen it is already in place, and the steps below would
  // delete it.
  if (!SamePathOrFile(chosen.c_str(), g_tmplistpath.c_str())) {
    int failed = 0;
    if (svFileExists(chosen.c_str()) && svunlink(chosen.c_str()) != 0) {
      svLog("svSongListMake svunlink errno=%d '%s'", errno, chosen.c_str());
      failed = 1;
    } else if (int error = svFileCopy(g_tmplistpath.c_str(), chosen.c_str()); error != 0) {
      // Saved at once, since the logging and the unlink below can change errno before the user is
      // told the cause.
      const int copyerrno = errno != 0 ? errno : EIO;
      svLog("svSongListMake error %d copying '%s' to '%s'", error, g_tmplistpath.c_str(),
            chosen.c_str());
      // A part copy is no list: it goes, with the temporary list.
      if (svFileExists(chosen.c_str())) svunlink(chosen.c_str());
      if (current) ReopenSongListFile();
      return ListWriteFailed(chosen, copyerrno);
    } else if (svunlink(g_tmplistpath.c_str()) != 0) {
      svLog("svSongListMake svunlink errno=%d '%s'", errno, g_tmplistpath.c_str());
    }
    if (failed) {
      if (current) ReopenSongListFile();
      return 1;
    }
  }
  if (name != nullptr) *name = chosen;
  return 0;
}
