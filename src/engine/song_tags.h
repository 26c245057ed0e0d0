// The program's one tag cache (songlist/tag_cache.h): the List window's columns, the
// main window's title, the media controls and the converter all take a song's title,
// artist, album, track and length from it, so a song's tags are read once.
//
// The cache is made on first use and its file is loaded then; SaveSongTags writes it
// (the quit does, and a fill writes it as it goes). The object is thread-safe as
// TagCache is: lookups and stores from any thread; fills are started, cancelled and
// joined by the GUI thread only.
#pragma once

#include <cstdint>
#include <span>

#include "output/song_metadata.h"
#include "songlist/tag_cache.h"

struct ReplayGainInfo;

TagCache& SongTagCache();
// Cancels a fill and writes the file when it changed. 0, or 1 (logged by the cache).
int SaveSongTags();
// Tests: drops the cache (a fill cancelled, nothing written); the next SongTagCache makes
// one afresh of the home folder then. While no other thread uses it.
void ResetSongTagsForTest();

// What the cache holds of a song, as a reader of its tags finds it: the song file's
// stamp now (none for an Audio CD track or a file that cannot be stat'ed) and its entry
// when that is fresh. Any thread.
struct CachedSongTags {
  bool stamped = false;
  int64_t size = 0, mtime = 0;
  bool fresh = false;
  TagEntry entry;
};
CachedSongTags LookupSongTags(const char* path);
// The song's tags as ReadSongMetadata reads them (from bytes when not empty, else the
// file) with its ReplayGain values in *gain; when cached found the song stamped but no
// fresh entry, its length is read too and its entry (MakeTagEntry) stored into the
// cache. Any thread.
SongMetadata ReadSongTagsToCache(const char* path, std::span<const unsigned char> bytes,
                                 ReplayGainInfo* gain, const CachedSongTags& cached);
