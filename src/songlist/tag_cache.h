// The tag cache: the columns the List window shows for a song file (title, artist,
// album, track number, length, format), kept per song file in <home>/svtagcache.txt so
// that a list of many songs shows its columns without reading every song again. The
// song files themselves are never written.
//
// An entry holds the song file's size and modification time when it was read; an entry
// whose file no longer has both is stale: a lookup does not return it, and a fill reads
// the song again. Audio CD tracks have no entry.
//
// The file is text, one line per song, fields separated by one tab:
//
//   size  mtime  lengthms  track  format  title  artist  album  path
//
// size in bytes and mtime in nanoseconds since 1970 (as settings/loudness_cache.h
// stamps a file), the length in milliseconds (0: not known), the track number (0: none),
// the format (the song type's extension without its dot: "flac", "mp3"). The texts are
// escaped: a backslash as "\\", a tab as "\t", a line feed as "\n", a carriage return
// as "\r"; any other byte (UTF-8 included) is kept as it is. Lines starting with '#' are
// comments; a line that does not read as an entry is skipped, and a load logs one line
// for all of them. The lines run from the most recently used entry to the least.
//
// The cache holds at most maxentries entries: storing one more drops the least recently
// used (a lookup that finds an entry, or storing it, makes it the most recently used).
// A file of more lines keeps the first maxentries. The file is always written whole
// through a temporary file and a rename (settings/replacing_file.h), so a kill leaves
// the old file or the new one, never a part.
//
// Threads: Load, Save, Lookup, Store, Size and Filling may be called from any thread (one
// lock; a Save formats the file under it, then writes outside it); StartFill, CancelFill
// and JoinFill from one thread, the owner's. The fill runs on threads of its own, never
// the caller's. The program's one cache is owned by engine/song_tags.h; nothing here is
// process-wide.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

struct SongMetadata;

inline constexpr std::size_t kTagCacheMaxEntries = 200000;
// A fill writes the file at least this often while it runs (and once at its end).
inline constexpr int kTagCacheSaveSeconds = 10;

struct TagEntry {
  int64_t size = 0;      // the song file's size in bytes when read
  int64_t mtime = 0;     // its modification time, ns since 1970
  int64_t lengthms = 0;  // the song's length; 0 when not known
  unsigned track = 0;    // track number; 0 when none
  std::string format;    // "flac", "mp3", ...
  std::string title, artist, album;

  bool operator==(const TagEntry&) const = default;
};

// <home>/svtagcache.txt.
std::string TagCachePath();

// Reads the song file at path into *entry (its stamp, tags and length). false for a CD
// track and a file that cannot be stat'ed; a song TagLib cannot read gives an entry of
// its stamp and format only.
bool ReadTagEntry(const char* path, TagEntry* entry);
// The entry ReadTagEntry makes of the song at path of that stamp whose tags m and length
// lengthms (ReadSongMetadata's, < 0 taken as 0) another reader read already.
TagEntry MakeTagEntry(const char* path, int64_t size, int64_t mtime, const SongMetadata& m,
                      int64_t lengthms);

// Called by a fill after each song with the songs done and the total, on a fill thread
// (the caller posts it to its GUI thread); done == total once, at the end (after the
// file is written), unless the fill was cancelled. The calls never overlap; one may use
// the cache's lookups but must not cancel or join the fill it reports.
using TagFillProgress = std::function<void(std::size_t done, std::size_t total)>;

class TagCache {
 public:
  explicit TagCache(std::string path = TagCachePath(),
                    std::size_t maxentries = kTagCacheMaxEntries);
  // Cancels a fill and waits for its threads.
  ~TagCache();
  TagCache(const TagCache&) = delete;
  TagCache& operator=(const TagCache&) = delete;

  // Reads the file, once: later calls do nothing. A missing file is an empty cache.
  // 0, or 1 when the file exists but cannot be read (logged).
  int Load();
  // Writes the file whole when an entry was stored since it was last written. 0, or 1 on
  // failure (logged; the old file is then unchanged).
  int Save();

  // The entry of the song at path when the cache holds one that is not stale (the file
  // is stat'ed). Loads the file first.
  bool Lookup(const std::string& path, TagEntry* out);
  // The same with the stamp the caller took of the file.
  bool Lookup(const std::string& path, int64_t size, int64_t mtime, TagEntry* out);
  // Adds or replaces the entry of path (the most recently used then).
  void Store(const std::string& path, const TagEntry& entry);
  std::size_t Size() const;

  // Starts a fill: reads the songs of paths that have no entry or a stale one, on
  // threads threads (0: min(4, cores)), storing each as it is read, and writes the file
  // every kTagCacheSaveSeconds and at the end. A fill running already is cancelled
  // first. progress may be empty.
  void StartFill(std::vector<std::string> paths, TagFillProgress progress, unsigned threads = 0);
  // Stops a fill after the songs being read, writes what it read and waits for it.
  void CancelFill();
  // Waits for a fill to end.
  void JoinFill();
  // True from StartFill until the fill's songs are read and the file written (the last
  // progress call comes after).
  bool Filling() const { return filling_.load(); }

 private:
  using Lru = std::list<std::pair<std::string, TagEntry>>;  // most recent first

  void StoreLocked(const std::string& path, const TagEntry& entry);
  void RunFill(std::vector<std::string> paths, TagFillProgress progress, unsigned threads);

  const std::string path_;
  const std::size_t maxentries_;
  std::mutex savelock_;      // one Save at a time, so the newest text is written last
  mutable std::mutex lock_;  // everything below but the fill's own words
  Lru lru_;
  std::unordered_map<std::string_view, Lru::iterator> index_;  // keys view lru_'s paths
  bool loaded_ = false;
  bool dirty_ = false;

  std::thread fill_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> filling_{false};
};
