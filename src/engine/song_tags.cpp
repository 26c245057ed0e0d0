#include "engine/song_tags.h"

TagCache& SongTagCache() {
  static TagCache cache;
  return cache;
}

int SaveSongTags() {
  TagCache& cache = SongTagCache();
  cache.CancelFill();
  return cache.Save();
}
