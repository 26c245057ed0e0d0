#include "engine/song_tags.h"

#include <memory>
#include <mutex>

#include "core/song_types.h"
#include "decoders/replay_gain.h"
#include "decoders/song_metadata_reader.h"
#include "settings/loudness_cache.h"

namespace {

std::mutex g_cachelock;
std::unique_ptr<TagCache> g_cache;  // under g_cachelock; made on first use

}  // namespace

TagCache& SongTagCache() {
  std::lock_guard hold(g_cachelock);
  if (g_cache == nullptr) g_cache = std::make_unique<TagCache>();
  return *g_cache;
}

int SaveSongTags() {
  TagCache& cache = SongTagCache();
  cache.CancelFill();
  return cache.Save();
}

void ResetSongTagsForTest() {
  std::unique_ptr<TagCache> old;
  std::lock_guard hold(g_cachelock);
  old.swap(g_cache);
}

CachedSongTags LookupSongTags(const char* path) {
  CachedSongTags c;
  if (path == nullptr || GetSongType(path) == kSongTypeCda) return c;
  c.stamped = LoudnessFileStamp(path, &c.size, &c.mtime);
  c.fresh = c.stamped && SongTagCache().Lookup(path, c.size, c.mtime, &c.entry);
  return c;
}

SongMetadata ReadSongTagsToCache(const char* path, std::span<const unsigned char> bytes,
                                 ReplayGainInfo* gain, const CachedSongTags& cached) {
  const bool store = cached.stamped && !cached.fresh;
  int64_t lengthms = 0;
  SongMetadata meta = ReadSongMetadata(path, bytes, gain, store ? &lengthms : nullptr);
  if (store)
    SongTagCache().Store(path, MakeTagEntry(path, cached.size, cached.mtime, meta, lengthms));
  return meta;
}
