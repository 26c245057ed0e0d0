/*
 * Builds the tags of a CD track from what is known of its disc. The path is first resolved to a
 * drive and track number, and without both the result stays empty. CdaTrackText takes its two
 * names from the same metadata, so lists and converted files agree.
 */
#include "decoders/cda_tags.h"

#include <utility>

#include "cd/cd_drives.h"
#include "cd/cd_tracks.h"
#include "decoders/cda_play.h"

namespace {

// The drive and track of CD track path; false when the drive holds no Audio CD with it.
bool DriveTrack(const char* path, int* drive, int* track) {
  if (path == nullptr || *path == '\0') return false;
  *drive = IsAudioCd(path);
  *track = CdaTrackNumberOf(path);
  return *drive != 0 && *track >= 1 && *track <= CdaDriveTrackCount(*drive);
}

const std::string& OwnElseAlbum(const std::string& own, const std::string& album) {
  return own.empty() ? album : own;
}

}  // namespace

SongMetadata CdaSongMetadata(const char* path) {
  SongMetadata m;
  int drive = 0, track = 0;
  if (!DriveTrack(path, &drive, &track)) return m;
  m.track = static_cast<unsigned>(track);
  m.tracktotal = static_cast<unsigned>(CdaDriveAudioTrackCount(drive));
  CdText text;
  // Without disc text the track number and total set above are still returned.
  if (!CdaDiscText(drive, &text)) return m;
  // Entry 0 belongs to the album and entry n to track n.
  const CdTextEntry& album = text.tracks[0];
  const CdTextEntry& own = text.tracks[static_cast<size_t>(track)];
  m.title = own.title;
  m.artist = OwnElseAlbum(own.performer, album.performer);
  m.album = album.title;
  m.albumartist = album.performer;
  m.composer = OwnElseAlbum(own.composer, album.composer);
  m.genre = text.genre;
  return m;
}

bool CdaTrackText(const char* path, CdaTrackNames* out) {
  SongMetadata m = CdaSongMetadata(path);
  out->title = std::move(m.title);
  out->performer = std::move(m.artist);
  // The artist may come from the album, so a track without texts of its own can still give true.
  return !out->title.empty() || !out->performer.empty();
}
