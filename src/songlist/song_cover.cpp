/*
 * Finds a picture file for a song, first from the picture in its tags and then from a file in the
 * same folder. An embedded picture is written to the cover folder under a name made from its
 * bytes, and that path is remembered with the song's size and time so that the tags need not be
 * read again. The folder is bounded by file time: using a file makes it the newest, and adding one
 * removes the oldest past the limit. The memo is the shared state in memory and is touched only
 * under its lock.
 */
#include "songlist/song_cover.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "core/song_types.h"
#include "decoders/song_metadata_reader.h"
#include "output/song_metadata.h"
#include "platform/app_paths.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "settings/loudness_cache.h"
#include "settings/replacing_file.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "svcache";
// The names of a picture beside a song, in the order they are taken.
constexpr const char* kBesideNames[] = {"cover.jpg", "folder.jpg", "cover.png", "folder.png"};
// Songs the memo keeps; it starts afresh past this.
constexpr std::size_t kMemoSongs = 256;

// 64-bit FNV-1a of the bytes, as 16 hex digits.
std::string HashText(std::span<const unsigned char> bytes) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  // 16 digits and the terminating null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// The cast matters for bytes such as 0x89: where char is signed the magic's value is negative and
// would never equal the unsigned byte.
bool StartsWith(std::span<const unsigned char> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), bytes.begin(),
                    [](char m, unsigned char b) { return static_cast<unsigned char>(m) == b; });
}

// The extension of a picture: what its first bytes say, else its MIME type.
const char* Extension(std::span<const unsigned char> bytes, const std::string& mime) {
  if (StartsWith(bytes, "\x89PNG")) return ".png";
  if (StartsWith(bytes, "\xFF\xD8\xFF")) return ".jpg";
  if (StartsWith(bytes, "GIF8")) return ".gif";
  if (StartsWith(bytes, "BM")) return ".bmp";
  if (mime == "image/png") return ".png";
  if (mime == "image/gif") return ".gif";
  if (mime == "image/bmp") return ".bmp";
  return ".jpg";
}

// Removes all but the kCoverCacheFiles newest files of the folder.
void TrimFolder(const fs::path& folder) {
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> files;
  // An error while listing ends the loop, and the files gathered up to then are still trimmed.
  // Each file has an error code of its own, so one that cannot be examined is passed over without
  // ending the listing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    const fs::file_time_type time = it->last_write_time(fec);
    if (!fec) files.emplace_back(time, it->path());
  }
  if (files.size() <= kCoverCacheFiles) return;
  // Newest first, so the files from index kCoverCacheFiles on are the ones unused for longest;
  // with 42 files, those at 40 and 41 go.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = kCoverCacheFiles; i < files.size(); ++i) fs::remove(files[i].second, ec);
}

// The embedded cover of a song by its stamp, as found last: the cover folder's file, ""
// for a song without one.
struct Memo {
  int64_t size = 0, mtime = 0;
  std::string file;
};
std::mutex g_memolock;
std::unordered_map<std::string, Memo> g_memo;  // under g_memolock

// A hit needs the same size and the same time, so a song that was edited is read again. An empty
// *file with true is an answer as well: it saves reading the tags of a song without a picture.
bool MemoFind(const std::string& path, int64_t size, int64_t mtime, std::string* file) {
  std::lock_guard hold(g_memolock);
  const auto it = g_memo.find(path);
  if (it == g_memo.end() || it->second.size != size || it->second.mtime != mtime) return false;
  // A file the folder's bound removed is written again.
  if (!it->second.file.empty() && !svFileExists(it->second.file.c_str())) return false;
  *file = it->second.file;
  return true;
}

void MemoStore(const std::string& path, int64_t size, int64_t mtime, const std::string& file) {
  std::lock_guard hold(g_memolock);
  if (g_memo.size() >= kMemoSongs) g_memo.clear();
  g_memo[path] = Memo{size, mtime, file};
}

// The cover folder's file of the song's embedded picture, "" for none.
std::string EmbeddedCover(const char* path, std::span<const unsigned char> bytes,
                          const SongMetadata* meta, const SongStamp& stamp) {
  int64_t size = stamp.size, mtime = stamp.mtime;
  // When the caller has tried to take the stamp and failed, it is not tried again; without a stamp
  // the memo is neither asked nor filled.
  const bool stamped = stamp.taken ? stamp.stamped : LoudnessFileStamp(path, &size, &mtime);
  std::string file;
  // Tags handed in by the caller are used ahead of the memo, but their result is stored below for
  // later calls without tags.
  if (meta == nullptr && stamped && MemoFind(path, size, mtime, &file)) return file;
  const SongMetadata read = meta == nullptr ? ReadSongCover(path, bytes) : SongMetadata{};
  const SongMetadata& m = meta != nullptr ? *meta : read;
  file = CoverCacheFile(m.cover, m.covermime);
  if (stamped) MemoStore(path, size, mtime, file);
  return file;
}

}  // namespace

std::string CoverCacheFolder() { return g_homedir + kPathSep + kFolderName; }

std::string CoverCacheFile(std::span<const unsigned char> picture, const std::string& mime) {
  if (picture.empty()) return {};
  const fs::path folder = CoverCacheFolder();
  // Named by content, so songs of an album that embed the same picture share one file.
  const std::string path =
      (folder / (HashText(picture) + Extension(picture, mime))).string();
  std::error_code ec;
  // The size tells a whole file from a damaged or partial one. The new time on a hit is what makes
  // TrimFolder keep files by last use, not by creation.
  if (fs::file_size(path, ec) == picture.size() && !ec) {
    fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
    return path;
  }
  // A failure here is not examined, because the write that follows then fails and is logged.
  fs::create_directories(folder, ec);
  if (const int err = ReplaceFileWhole(path, picture.data(), picture.size()); err != 0) {
    svLog("SongCover cannot write '%s' errno=%d", path.c_str(), err);
    return {};
  }
  TrimFolder(folder);
  return path;
}

std::string CoverBesideSong(const char* path) {
  const std::string_view song = path;
  const std::size_t sep = song.find_last_of(kPathSep);
  // The separator stays in the folder, so "/a.mp3" gives "/" and not an empty path. A bare file
  // name means the current folder.
  const fs::path folder = sep == std::string_view::npos ? fs::path(".") : fs::path(song.substr(0, sep + 1));
  // One slot for each wanted name, filled in a single pass over the folder. The order of the slots
  // decides and not that of the listing: with "cover.png" met before "Folder.JPG", the latter is
  // returned.
  std::string found[std::size(kBesideNames)];
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (std::size_t i = 0; i < std::size(kBesideNames); ++i) {
      std::error_code fec;
      if (found[i].empty() && StrEqualNoCase(name.c_str(), kBesideNames[i]) == 0 &&
          it->is_regular_file(fec))
        found[i] = it->path().string();
    }
  }
  for (const std::string& f : found)
    if (!f.empty()) return f;
  return {};
}

std::string SongCoverFile(const char* path, std::span<const unsigned char> bytes,
                          const SongMetadata* meta, const SongStamp& stamp) {
  if (path == nullptr || path[0] == '\0' || GetSongType(path) == kSongTypeCda) return {};
  std::string file = EmbeddedCover(path, bytes, meta, stamp);
  if (file.empty()) file = CoverBesideSong(path);
  return file;
}
