/*
 * Keeps measured gains and peaks per song path in a map backed by a text file. A lookup takes the
 * lock, reads the file if that has not happened yet, and returns an entry only while the song's
 * size and modification time still match. Storing merges new entries into the same map and writes
 * all of it out again. ReadLoudnessFile and WriteLoudnessFile take no lock themselves; the
 * functions around the shared map hold it while calling them.
 */
#include "settings/loudness_cache.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <system_error>

#include "platform/app_paths.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "platform/text_fields.h"
#include "settings/replacing_file.h"

namespace {

constexpr const char* kCacheFileName = "svloudness.txt";
constexpr const char* kCacheHeader =
    "# Sonivar loudness cache: size mtime trackgain trackpeak albumgain albumpeak path\n";

// The process-wide cache: read from the file on first use.
std::mutex g_loudnesslock;
LoudnessEntries g_loudness;
bool g_loudnessread = false;

// One line (without its line end) as an entry.
bool ParseLine(std::string_view line, std::string* path, LoudnessEntry* e) {
  std::string_view f[6];
  for (std::string_view& field : f)
    if (!NextField(&line, &field)) return false;
  if (line.empty()) return false;
  if (!ParseWhole(f[0], &e->size) || !ParseWhole(f[1], &e->mtime) ||
      !ParseWhole(f[2], &e->trackgain) || !ParseWhole(f[3], &e->trackpeak) ||
      !ParseWhole(f[4], &e->albumgain) || !ParseWhole(f[5], &e->albumpeak))
    return false;
  // NaN must be caught here: it compares false with everything and would pass the sign tests
  // below.
  for (double v : {e->trackgain, e->trackpeak, e->albumgain, e->albumpeak})
    if (!std::isfinite(v)) return false;
  // Gains may be negative, sizes and peaks may not.
  if (e->size < 0 || e->trackpeak < 0 || e->albumpeak < 0) return false;
  path->assign(line);
  return true;
}

// A double in the shortest form that reads back the same, whatever the locale.
void AppendNumber(std::string* out, double v) {
  // The longest shortest-form double, such as -2.2250738585072014e-308, has 24 characters, so 32
  // are enough.
  char buf[32];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out->append(buf, ec == std::errc() ? ptr : buf);
}

// The caller must hold g_loudnesslock.
void EnsureRead() {
  if (g_loudnessread) return;
  // Set before reading, so a missing file is looked for once and not at every lookup.
  g_loudnessread = true;
  ReadLoudnessFile(LoudnessCachePath(), &g_loudness);
}

}  // namespace

// Seconds and nanoseconds are joined into one number: 5 s and 7 ns give 5000000007.
bool LoudnessFileStamp(const char* path, int64_t* size, int64_t* mtime) {
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<int64_t>(st.st_size);
  *mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

std::string LoudnessCachePath() { return g_homedir + kPathSep + kCacheFileName; }

int ReadLoudnessFile(const std::string& path, LoudnessEntries* entries) {
  entries->clear();
  FILE* f = svfopen(path.c_str(), "rb");
  if (f == nullptr) {
    if (errno == ENOENT) return 0;
    svLog("ReadLoudnessFile svfopen failed errno=%d '%s'", errno, path.c_str());
    return 1;
  }
  int bad = 0;
  std::string line;
  int c;
  auto take = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') {
      // A path that occurs twice keeps the values of its later line.
      std::string songpath;
      LoudnessEntry e;
      if (ParseLine(line, &songpath, &e))
        (*entries)[songpath] = e;
      else
        ++bad;
    }
    line.clear();
  };
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n')
      take();
    else
      line.push_back(static_cast<char>(c));
  }
  // The last line may lack its line end; after a file that ends in one, line is empty here and
  // nothing is added.
  take();
  std::fclose(f);
  if (bad > 0) svLog("ReadLoudnessFile skipped %d bad lines in '%s'", bad, path.c_str());
  return 0;
}

int WriteLoudnessFile(const std::string& path, const LoudnessEntries& entries) {
  ReplacingFile file(path);
  FILE* out = file.Open();
  if (out == nullptr) {
    svLog("WriteLoudnessFile open failed errno=%d '%s'", errno, file.temppath().c_str());
    return 1;
  }
  std::string text = kCacheHeader;
  for (const auto& [songpath, e] : entries) {
    // A path with a line end in it could not be read back as one line.
    if (songpath.empty() || songpath.find_first_of("\r\n") != std::string::npos) continue;
    text += std::to_string(e.size) + '\t' + std::to_string(e.mtime) + '\t';
    for (double v : {e.trackgain, e.trackpeak, e.albumgain, e.albumpeak}) {
      AppendNumber(&text, v);
      text += '\t';
    }
    text += songpath;
    text += '\n';
  }
  // After a short write Commit is not called, and the destructor of file removes the temporary
  // file, leaving the old cache in place.
  const bool wrote = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  const int err = wrote ? file.Commit() : errno;
  if (!wrote || err != 0) {
    svLog("WriteLoudnessFile write failed errno=%d '%s'", err, path.c_str());
    return 1;
  }
  return 0;
}

bool CachedLoudness(const char* path, LoudnessEntry* out) {
  std::lock_guard hold(g_loudnesslock);
  EnsureRead();
  auto it = g_loudness.find(path);
  if (it == g_loudness.end()) return false;
  // A stale entry is not removed here; it stays in the map until StoreLoudness replaces it.
  int64_t size = 0, mtime = 0;
  if (!LoudnessFileStamp(path, &size, &mtime) || size != it->second.size ||
      mtime != it->second.mtime)
    return false;
  *out = it->second;
  return true;
}

int StoreLoudness(const LoudnessEntries& entries) {
  std::lock_guard hold(g_loudnesslock);
  // The older entries must be in the map first, because the whole map replaces the file and they
  // would be lost otherwise.
  EnsureRead();
  for (const auto& [songpath, e] : entries) g_loudness[songpath] = e;
  return WriteLoudnessFile(LoudnessCachePath(), g_loudness);
}

void LoudnessCacheForget() {
  std::lock_guard hold(g_loudnesslock);
  g_loudness.clear();
  g_loudnessread = false;
}
