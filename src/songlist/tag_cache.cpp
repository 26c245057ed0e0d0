/*
 * Remembers the tags and length of song files by path, so that a file is read again only when its
 * size or modification time has changed. Entries sit in lru_ from the most to the least recently
 * used, index_ finds them by path, and lock_ guards both. The text file is read at the first Load,
 * which Lookup, Store and a fill call themselves, and is written by Save. A fill runs on its own
 * thread, which picks the songs without a good entry, shares them among workers and saves at
 * intervals and at its end.
 */
#include "songlist/tag_cache.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <system_error>

#include "core/song_types.h"
#include "decoders/song_metadata_reader.h"
#include "platform/app_paths.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "platform/text_fields.h"
#include "settings/loudness_cache.h"
#include "settings/replacing_file.h"

namespace {

constexpr const char* kCacheFileName = "svtagcache.txt";
// Starts with '#', so Load passes over it like other comment lines.
constexpr const char* kCacheHeader =
    "# Sonivar tag cache: size mtime lengthms track format title artist album path\n";
constexpr int kFields = 9;

// Keeps tabs and line ends out of the fields, where they would split a line in the wrong place. A
// tab in a title is written as a backslash and a "t", and Unescape turns the pair back.
void AppendEscaped(std::string* out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\\': *out += "\\\\"; break;
      case '\t': *out += "\\t"; break;
      case '\n': *out += "\\n"; break;
      case '\r': *out += "\\r"; break;
      default: out->push_back(c);
    }
  }
}

// The text of an escaped field; false on a backslash not followed by one of \ t n r.
bool Unescape(std::string_view field, std::string* out) {
  out->clear();
  out->reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out->push_back(field[i]);
      continue;
    }
    // Steps on to the character after the backslash; a field that ends in a lone backslash is
    // refused.
    if (++i == field.size()) return false;
    switch (field[i]) {
      case '\\': out->push_back('\\'); break;
      case 't': out->push_back('\t'); break;
      case 'n': out->push_back('\n'); break;
      case 'r': out->push_back('\r'); break;
      default: return false;
    }
  }
  return true;
}

// One line (without its line end) as an entry.
bool ParseLine(std::string_view line, std::string* path, TagEntry* e) {
  std::string_view f[kFields];
  for (int i = 0; i + 1 < kFields; ++i)
    if (!NextField(&line, &f[i])) return false;
  // AppendLine escapes tabs within the path, so a raw one here means a line with too many fields.
  if (line.find('\t') != std::string_view::npos) return false;
  f[kFields - 1] = line;  // the path ends the line
  if (!ParseWhole(f[0], &e->size) || !ParseWhole(f[1], &e->mtime) ||
      !ParseWhole(f[2], &e->lengthms) || !ParseWhole(f[3], &e->track))
    return false;
  // mtime has no such check: a time before 1970 is negative and still valid.
  if (e->size < 0 || e->lengthms < 0) return false;
  return Unescape(f[4], &e->format) && Unescape(f[5], &e->title) &&
         Unescape(f[6], &e->artist) && Unescape(f[7], &e->album) && Unescape(f[8], path) &&
         !path->empty();
}

void AppendLine(std::string* text, const std::string& path, const TagEntry& e) {
  // Three 64-bit numbers of at most 20 characters, a 32-bit one of at most 10 and four tabs come
  // to 74, so the buffer holds the longest case.
  char numbers[96];
  const int n = std::snprintf(numbers, sizeof numbers, "%lld\t%lld\t%lld\t%u\t",
                              static_cast<long long>(e.size), static_cast<long long>(e.mtime),
                              static_cast<long long>(e.lengthms), e.track);
  text->append(numbers, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof numbers) - 1)));
  // This order has to match f[4] to f[7] in ParseLine.
  for (const std::string* field : {&e.format, &e.title, &e.artist, &e.album}) {
    AppendEscaped(text, *field);
    text->push_back('\t');
  }
  AppendEscaped(text, path);
  text->push_back('\n');
}

// The format name of a song type: its extension without the dot.
std::string FormatName(int type) {
  if (type < 0 || type >= kSongTypeCount) return {};
  const char* ext = kSongTypes[type].extension;
  return ext[0] == '.' ? std::string(ext + 1) : std::string(ext);
}

// The entry of the song file at path whose stamp the caller took: its tags and length.
TagEntry ReadStampedEntry(const char* path, int64_t size, int64_t mtime) {
  int64_t lengthms = 0;
  // The stamp was taken before this read. If the file changes meanwhile, the entry carries the old
  // stamp, and the next Lookup with the new one misses instead of returning outdated tags.
  const SongMetadata m = ReadSongTagsAndLength(path, &lengthms);
  return MakeTagEntry(path, size, mtime, m, lengthms);
}

}  // namespace

std::string TagCachePath() { return g_homedir + kPathSep + kCacheFileName; }

bool ReadTagEntry(const char* path, TagEntry* entry) {
  // Audio CD tracks get no entry, here or in a fill.
  if (GetSongType(path) == kSongTypeCda) return false;
  int64_t size = 0, mtime = 0;
  if (!LoudnessFileStamp(path, &size, &mtime)) return false;
  *entry = ReadStampedEntry(path, size, mtime);
  return true;
}

TagEntry MakeTagEntry(const char* path, int64_t size, int64_t mtime, const SongMetadata& m,
                      int64_t lengthms) {
  TagEntry e;
  e.size = size;
  e.mtime = mtime;
  // ParseLine refuses a negative length, so one stored as it came would be lost at the next Load.
  e.lengthms = std::max<int64_t>(lengthms, 0);
  e.track = m.track;
  e.format = FormatName(GetSongType(path));
  e.title = m.title;
  e.artist = m.artist;
  e.album = m.album;
  return e;
}

// At least one entry is allowed; with a bound of 0, StoreLocked would drop each entry it had just
// added.
TagCache::TagCache(std::string path, std::size_t maxentries)
    : path_(std::move(path)), maxentries_(std::max<std::size_t>(maxentries, 1)) {}

// The fill thread uses this object, so it has to end first. A running fill saves on its way out;
// without one, nothing is written here.
TagCache::~TagCache() { CancelFill(); }

int TagCache::Load() {
  std::lock_guard hold(lock_);
  if (loaded_) return 0;
  // Set before the file is opened, so it is tried once; later calls return 0 at once.
  loaded_ = true;
  FILE* f = svfopen(path_.c_str(), "rb");
  if (f == nullptr) {
    // No cache file yet is a normal start with an empty cache, not a failure.
    if (errno == ENOENT) return 0;
    svLog("TagCache::Load svfopen failed errno=%d '%s'", errno, path_.c_str());
    return 1;
  }
  std::string text;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  int bad = 0;
  std::string songpath;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // A carriage return within a field is escaped, so a raw one at the end belongs to the line
    // end.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    TagEntry e;
    if (!ParseLine(line, &songpath, &e)) {
      ++bad;
      continue;
    }
    // The lines run from the most recent: a later line of a path already read, or one
    // past the bound, is older and dropped.
    if (lru_.size() >= maxentries_ || index_.count(songpath) != 0) continue;
    lru_.emplace_back(std::move(songpath), std::move(e));
    // songpath has been moved from, so the key is taken from the list node.
    index_.emplace(lru_.back().first, std::prev(lru_.end()));
  }
  if (bad > 0) svLog("TagCache::Load skipped %d bad lines in '%s'", bad, path_.c_str());
  return 0;
}

int TagCache::Save() {
  // Held for the whole save, so that two saves cannot overlap and leave the older text in the
  // file. lock_ is taken only to build the text, and lookups go on during the write.
  std::lock_guard saving(savelock_);
  std::string text = kCacheHeader;
  {
    std::lock_guard hold(lock_);
    if (!dirty_) return 0;
    // Cleared before the write: a Store that comes during it sets the flag again, and the next
    // Save picks that entry up. A failed write sets it back.
    dirty_ = false;
    text.reserve(text.size() + lru_.size() * 96);
    // Written from the most recent on, the order Load relies on when it drops duplicates and lines
    // past the bound.
    for (const auto& [songpath, e] : lru_) AppendLine(&text, songpath, e);
  }
  if (const int err = ReplaceFileWhole(path_, text.data(), text.size()); err != 0) {
    svLog("TagCache::Save failed errno=%d '%s'", err, path_.c_str());
    std::lock_guard hold(lock_);
    dirty_ = true;
    return 1;
  }
  return 0;
}

bool TagCache::Lookup(const std::string& path, TagEntry* out) {
  int64_t size = 0, mtime = 0;
  if (!LoudnessFileStamp(path.c_str(), &size, &mtime)) return false;
  return Lookup(path, size, mtime, out);
}

bool TagCache::Lookup(const std::string& path, int64_t size, int64_t mtime, TagEntry* out) {
  // Load takes lock_ itself, so it has to come before the guard.
  Load();
  std::lock_guard hold(lock_);
  const auto it = index_.find(path);
  if (it == index_.end()) return false;
  const TagEntry& e = it->second->second;
  if (e.size != size || e.mtime != mtime) return false;
  // splice moves the node without invalidating iterators, so index_ stays right. dirty_ is left
  // alone: a change in the order of use does not by itself cause a write.
  lru_.splice(lru_.begin(), lru_, it->second);
  *out = e;
  return true;
}

void TagCache::Store(const std::string& path, const TagEntry& entry) {
  Load();
  std::lock_guard hold(lock_);
  StoreLocked(path, entry);
}

// The caller holds lock_. With a bound of 2 and the list A, B, storing C gives C, A and drops B.
void TagCache::StoreLocked(const std::string& path, const TagEntry& entry) {
  dirty_ = true;
  if (const auto it = index_.find(path); it != index_.end()) {
    it->second->second = entry;
    lru_.splice(lru_.begin(), lru_, it->second);
    return;
  }
  lru_.emplace_front(path, entry);
  index_.emplace(lru_.front().first, lru_.begin());
  while (lru_.size() > maxentries_) {
    // The key is read from the last node, so it leaves index_ before the node is destroyed.
    index_.erase(lru_.back().first);
    lru_.pop_back();
  }
}

std::size_t TagCache::Size() const {
  std::lock_guard hold(lock_);
  return lru_.size();
}

void TagCache::StartFill(std::vector<std::string> paths, TagFillProgress progress,
                         unsigned threads) {
  CancelFill();
  // hardware_concurrency may return 0 when the number is unknown, which becomes 1 here; 16 becomes
  // 4. A count given by the caller is not clamped.
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  // Set before the thread starts, so the fill counts as running as soon as StartFill returns.
  filling_.store(true);
  fill_ = std::thread([this, paths = std::move(paths), progress = std::move(progress),
                       threads]() mutable { RunFill(std::move(paths), std::move(progress), threads); });
}

// The flag is lowered only after the join: earlier, the old fill could miss it; left up, the next
// fill would stop at once. A progress callback must not call this, as it runs on a thread that the
// join waits for.
void TagCache::CancelFill() {
  cancel_.store(true);
  JoinFill();
  cancel_.store(false);
}

void TagCache::JoinFill() {
  if (fill_.joinable()) fill_.join();
}

void TagCache::RunFill(std::vector<std::string> paths, TagFillProgress progress,
                       unsigned threads) {
  Load();
  // The songs to read: those without an entry that is still good. Each is stat'ed once,
  // here: its entry gets the stamp taken now. One that cannot be stat'ed counts as done
  // without an entry.
  struct Todo {
    std::string path;
    bool stamped = false;
    int64_t size = 0, mtime = 0;
  };
  std::vector<Todo> todo;
  for (std::string& path : paths) {
    if (cancel_.load()) break;
    if (GetSongType(path.c_str()) == kSongTypeCda) continue;
    Todo t;
    t.stamped = LoudnessFileStamp(path.c_str(), &t.size, &t.mtime);
    TagEntry e;
    if (t.stamped && Lookup(path, t.size, t.mtime, &e)) continue;
    t.path = std::move(path);
    todo.push_back(std::move(t));
  }
  const std::size_t total = todo.size();
  std::atomic<std::size_t> next{0};
  std::mutex donelock;  // done, running and the progress calls
  std::condition_variable doneflag;
  std::size_t done = 0;
  unsigned running = 0;
  auto work = [&] {
    for (;;) {
      if (cancel_.load()) break;
      const std::size_t i = next.fetch_add(1);
      if (i >= total) break;
      const Todo& t = todo[i];
      // The file is read outside donelock and lock_, so the workers read in parallel.
      if (t.stamped) Store(t.path, ReadStampedEntry(t.path.c_str(), t.size, t.mtime));
      std::lock_guard hold(donelock);
      ++done;
      // Called under donelock, so calls come one at a time with done rising. The last song is left
      // to the end of RunFill: with 3 songs the workers report 1 and 2.
      if (progress && done < total) progress(done, total);
    }
    std::lock_guard hold(donelock);
    --running;
    doneflag.notify_all();
  };
  std::vector<std::thread> workers;
  const unsigned count = static_cast<unsigned>(std::min<std::size_t>(threads, total));
  {
    std::lock_guard hold(donelock);
    // Set before a worker starts, as an early finisher already counts it down. With nothing to
    // read it is 0 and the wait below ends at once.
    running = count;
  }
  for (unsigned i = 0; i < count; ++i) workers.emplace_back(work);
  {
    std::unique_lock hold(donelock);
    while (!doneflag.wait_for(hold, std::chrono::seconds(kTagCacheSaveSeconds),
                              [&] { return running == 0; })) {
      // Released during the save so that workers can go on counting and reporting.
      hold.unlock();
      Save();
      hold.lock();
    }
  }
  // running reaches 0 shortly before the threads return, and they use locals of this function, so
  // they are joined before it ends.
  for (std::thread& t : workers) t.join();
  Save();
  const bool cancelled = cancel_.load();
  // Lowered before the last progress call, which then comes with the entries through their final
  // Save and the fill marked as over. A cancelled fill makes no such call.
  filling_.store(false);
  if (progress && !cancelled) progress(total, total);
}
