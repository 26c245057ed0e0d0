// The song type table: a song's type is the index of the first extension that ends
// its path (case ignored, the path longer than the extension); 17 for any path on an
// Audio CD; 18 for everything else.
#pragma once

#include <cstdint>

inline constexpr int kSongTypeCount = 18;   // indexes 0..17 have an entry
inline constexpr int kSongTypeUnknown = 18; // any other path
inline constexpr int kSongTypeCda = 17;     // Audio CD track
inline constexpr int kAudioExtensionCount = 14;  // ".mp1" .. ".flac": the song files

// Which play thread a type uses.
enum class PlayKind : int32_t { None, Mp3, Ogg, Wma, Aif, Aac, Mp4, Flac, Cda };

struct SongType {
  const char* extension;  // with its dot
  PlayKind play;          // play thread family; None: not played (list, settings, m3u)
  int32_t priorityclass;  // 1 above normal, 2 highest; 0 for the types not played
  bool seekable;          // the type carries out seek requests
};

// Indexed by song type 0..17.
extern const SongType kSongTypes[kSongTypeCount];

// The table lookup, including the Audio CD test for paths without a known extension.
int GetSongType(const char* path);

// True when the type has a play thread (0..13 and 17).
bool SongTypePlays(int type);

// HasExtension with any song file extension (".mp1" .. ".flac").
bool HasAudioExtension(const char* path);
