#include "engine/song_tags.h"

#include <mutex>
#include <optional>

namespace {

std::mutex g_songtagslock;  // the cache's slot, while it is (re)made

// The cache, made on first use with the home's path then; the tests drop it for each
// home of theirs.
std::optional<TagCache>& CacheSlot() {
  static std::optional<TagCache> cache;
  return cache;
}

}  // namespace

TagCache& SongTagCache() {
  std::lock_guard hold(g_songtagslock);
  std::optional<TagCache>& cache = CacheSlot();
  if (!cache) cache.emplace();
  return *cache;
}

int SaveSongTags() {
  TagCache& cache = SongTagCache();
  cache.CancelFill();
  return cache.Save();
}

void ResetSongTagsForTest() {
  std::lock_guard hold(g_songtagslock);
  CacheSlot().reset();
}
