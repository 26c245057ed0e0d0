/*
 * Decides which lines of a song list count as songs and whether two paths mean the same file. The
 * quiet test looks at names and the CD check, while FileIsPlayableNow asks for the file or the
 * disc track itself, so its answer can change between two readings of a list.
 */
#include "songlist/list_file.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "cd/cd_tracks.h"
#include "cd/cd_drives.h"
#include "core/song_types.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "platform/paths_limits.h"

// For D:/Track07.cda the length 14 less 4 leaves 10, and the characters at 8 and 9 give 0 * 10 + 7
// = 7.
int CdTrackNumberOf(const char* path) {
  size_t n = std::strlen(path);
  if (HasExtension(path, ".cda")) n -= 4;
  if (n < 2) return 0;
  char tens = path[n - 2], ones = path[n - 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return 0;
  return (tens - '0') * 10 + (ones - '0');
}

bool FileIsPlayableQuiet(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  return HasAudioExtension(path) || HasExtension(path, ".cda") || IsAudioCd(path) != 0;
}

bool FileIsPlayable(const char* path) {
  if (FileIsPlayableQuiet(path)) return true;
  svLog("FileIsPlayable %s '%s'", "not a playable file or on an Audio CD", path ? path : "");
  return false;
}

bool FileIsPlayableNow(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  if (HasAudioExtension(path)) return svFileExists(path);
  const int drive = IsAudioCd(path);
  if (drive == 0) return false;
  // No file system shows the tracks here: a track is there when the disc has it.
  if (!HasExtension(path, ".cda")) return true;
  const int track = CdTrackNumberOf(path);
  // A name without two digits gives 0, which the lower bound refuses.
  return track >= 1 && track <= CdaDriveTrackCount(drive);
}

bool SameFile(const char* a, const char* b) {
  struct stat sa{}, sb{};
  // stat follows symbolic links, so a link equals its target; a missing file equals nothing, not
  // even itself.
  if (a == nullptr || b == nullptr || stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool SamePathOrFile(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  // Comparing the text first lets equal paths match even when no such file exists yet.
  return std::strcmp(a, b) == 0 || SameFile(a, b);
}

bool ListNameOf(const char* path, std::string* name) {
  char file[kPathCapacity];
  if (FilenameFromPathname(path, file, sizeof file) != 0) return false;
  *name = file;
  if (HasExtension(file, ".svf")) name->resize(name->size() - 4);
  return true;
}
