// Reads the tags a converted file carries over (output/song_metadata.h) from a song:
// ID3v1, ID3v2 and APE of MP3, Vorbis comments of Ogg and FLAC (with FLAC PICTURE blocks
// and Ogg METADATA_BLOCK_PICTURE covers), MP4 items (covr), ASF attributes (WM/Picture)
// and the ID3v2 chunks of WAV and AIFF, through TagLib; an Audio CD track's from its
// disc's TOC and CD-Text (decoders/cda_tags.h). Any thread; each call works on its own
// data.
#pragma once

#include <cstdint>
#include <span>

#include "output/song_metadata.h"

struct ReplayGainInfo;

// The metadata of the song at path, read from its bytes in memory when bytes is not empty
// (path then names the song; its extension chooses the format). Empty for a song without
// tags or one TagLib cannot read, and for a CD track of no drive the last scan found.
SongMetadata ReadSongMetadata(const char* path, std::span<const unsigned char> bytes = {});
// The same, with the ReplayGain values the song's tags carry in *gain as well
// (ReplayGainOfFile; cleared first, none for a CD track or a song TagLib cannot read),
// from the one read: for the player, which needs both at a song's start. When lengthms
// is not null, the song's length in *lengthms too, as ReadSongTagsAndLength gives it (0
// for a CD track; the scans read the bytes when given): for a reader that stores the
// song's entry in the tag cache too.
SongMetadata ReadSongMetadata(const char* path, std::span<const unsigned char> bytes,
                              ReplayGainInfo* gain, int64_t* lengthms = nullptr);
// The metadata of the song file at path as ReadSongMetadata gives it, and its length in
// milliseconds in *lengthms, taken from the headers without decoding: the song's own
// samples where our scan of them tells (an MP3 with its encoder's gapless data: the
// frames' samples less delay and padding, as the song plays; an MP4 song's AAC track
// with an edit list: the edit's length; without one, all its samples' time), else
// TagLib's audio properties from the same read (an MP3's from its Xing/VBRI header or,
// without one, its bitrate, encoder delay and padding included). *lengthms is 0 when
// it cannot be told. Empty, 0 for a CD track. Any thread.
SongMetadata ReadSongTagsAndLength(const char* path, int64_t* lengthms);

// The song's front cover alone (cover, covermime and coverdescription of the metadata
// ReadSongMetadata gives, the rest empty), read from bytes when not empty: the picture of
// the front-cover type, else the first. Empty for a CD track and a song without one.
// It is no read of the song's tags: the watch below does not see it.
SongMetadata ReadSongCover(const char* path, std::span<const unsigned char> bytes = {});

// Tests: watch is called with the song's path by each ReadSongMetadata, on the thread
// that reads; nullptr (the start) calls nothing. Any thread.
using SongMetadataReadWatch = void (*)(const char* path);
void WatchSongMetadataReads(SongMetadataReadWatch watch);
