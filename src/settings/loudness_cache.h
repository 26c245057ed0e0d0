// The loudness cache: what Tools > Scan Loudness measured, per song file, kept in
// <home>/svloudness.txt so the ReplayGain gains of a song are known without decoding it
// again. The song files themselves are never written.
//
// The file is text, one line per song, fields separated by one tab:
//
//   size  mtime  trackgain  trackpeak  albumgain  albumpeak  path
//
// size in bytes and mtime in nanoseconds since 1970 are the song file's when it was
// scanned; an entry whose file no longer has both is stale and never used. The gains
// are ReplayGain 2.0 gains in dB (kReplayGainReferenceLufs minus the loudness), the
// peaks linear (1.0 is full scale). The path is last and runs to the end of the line,
// so spaces and tabs in it are kept. Lines starting with '#' are comments; a line that
// does not read as an entry is skipped, and a reading logs one line for all of them.
// The file is always written whole through a temporary file and a rename.
//
// Threads: every function may be called from any thread; the process-wide cache is
// under a lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// The loudness ReplayGain 2.0 brings every song to, in LUFS.
inline constexpr double kReplayGainReferenceLufs = -18.0;

struct LoudnessEntry {
  int64_t size = 0;   // the song file's size in bytes when scanned
  int64_t mtime = 0;  // its modification time, ns since 1970
  double trackgain = 0;  // dB
  double trackpeak = 0;  // linear
  double albumgain = 0;  // dB
  double albumpeak = 0;  // linear
};

using LoudnessEntries = std::map<std::string, LoudnessEntry>;

// The size and modification time of the file at path now; false when it cannot be read.
bool LoudnessFileStamp(const char* path, int64_t* size, int64_t* mtime);

// <home>/svloudness.txt.
std::string LoudnessCachePath();

// Reads the cache file at path into *entries (emptied first). A missing file is an
// empty cache. Bad lines are skipped; their count is logged in one line. 0, or 1 when
// the file exists but cannot be read (logged).
int ReadLoudnessFile(const std::string& path, LoudnessEntries* entries);
// Writes entries to path whole, by replacement. 0, or 1 on failure (logged; the old
// file is then unchanged).
int WriteLoudnessFile(const std::string& path, const LoudnessEntries& entries);

// The cached gains of the song at path, when the cache holds it and its entry is not
// stale. The cache file is read on first use (and again after LoudnessCacheForget).
bool CachedLoudness(const char* path, LoudnessEntry* out);
// Adds (or replaces) entries in the process-wide cache and writes the cache file.
// 0, or 1 when the file could not be written (logged).
int StoreLoudness(const LoudnessEntries& entries);
// Drops what the process read of the cache file, so the next use reads it again
// (a new home folder; tests).
void LoudnessCacheForget();
