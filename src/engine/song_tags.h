// The program's one tag cache (songlist/tag_cache.h): the List window's columns, the
// main window's title, the media controls and the converter all take a song's title,
// artist, album, track and length from it, so a song's tags are read once.
//
// The cache is made on first use and its file is loaded then; SaveSongTags writes it
// (the quit does, and a fill writes it as it goes). The object is thread-safe as
// TagCache is: lookups and stores from any thread; fills are started, cancelled and
// joined by the GUI thread only.
#pragma once

#include "songlist/tag_cache.h"

TagCache& SongTagCache();
// Cancels a fill and writes the file when it changed. 0, or 1 (logged by the cache).
int SaveSongTags();
// Tests: drops the cache unsaved; the next use makes a new one of TagCachePath() then.
// Nothing may hold the cache meanwhile.
void ResetSongTagsForTest();
