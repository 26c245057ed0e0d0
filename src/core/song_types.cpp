/*
 * Finds a path's song type by trying the extension table from index 0 up, with the Audio CD test
 * as the fallback. The table's order is the type numbering, and the other two lookups rely on it.
 */
#include "core/song_types.h"

#include "cd/cd_drives.h"
#include "platform/file_utils.h"

// Song files must fill the first 14 places, the part HasAudioExtension searches, and ".cda" must
// stay at kSongTypeCda.
const SongType kSongTypes[kSongTypeCount] = {
    {".mp1", PlayKind::Mp3, 2, true},   {".mp2", PlayKind::Mp3, 2, true},
    {".mp3", PlayKind::Mp3, 2, true},   {".ogg", PlayKind::Ogg, 1, true},
    {".wma", PlayKind::Wma, 1, false},  {".aif", PlayKind::Aif, 1, true},
    {".aiff", PlayKind::Aif, 1, true},  {".wav", PlayKind::Aif, 1, true},
    {".aac", PlayKind::Aac, 2, true},   {".m2a", PlayKind::Aac, 2, true},
    {".m4a", PlayKind::Mp4, 2, true},   {".mp4", PlayKind::Mp4, 2, true},
    {".fla", PlayKind::Flac, 1, true},  {".flac", PlayKind::Flac, 1, true},
    {".svf", PlayKind::None, 0, false}, {".svs", PlayKind::None, 0, false},
    {".m3u", PlayKind::None, 0, false}, {".cda", PlayKind::Cda, 2, true},
};

int GetSongType(const char* path) {
  if (path == nullptr || *path == '\0') return kSongTypeUnknown;
  for (int i = 0; i < kSongTypeCount; ++i) {
    if (HasExtension(path, kSongTypes[i].extension)) return i;
  }
  return IsAudioCd(path) > 0 ? kSongTypeCda : kSongTypeUnknown;
}

bool SongTypePlays(int type) {
  // The range test runs first, so kSongTypeUnknown (18) never indexes past the table.
  return type >= 0 && type < kSongTypeCount && kSongTypes[type].play != PlayKind::None;
}

bool HasAudioExtension(const char* path) {
  for (int i = 0; i < kAudioExtensionCount; ++i)
    if (HasExtension(path, kSongTypes[i].extension)) return true;
  return false;
}
