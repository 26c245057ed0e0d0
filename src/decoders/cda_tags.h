// The tags of an Audio CD track ("D:/Track07.cda"): the track number and the disc's track
// count from the TOC, and the texts from the disc's CD-Text, as the last scan of the
// drives read them (cd/cd_tracks.h). Any thread; nothing is sent to the drive.
#pragma once

#include <string>

#include "output/song_metadata.h"

// The tags a converted file of CD track path gets: title (the track's CD-Text title),
// artist (the track's performer, else the album's), album (the album title), album
// artist (the album's performer), composer (the track's, else the album's), genre, and
// the track number and total (the audio tracks of the TOC), the last two also for a
// disc without CD-Text. Empty when path is not a track of an Audio CD in a drive the
// last scan found.
SongMetadata CdaSongMetadata(const char* path);

// The names of CD track path for the song lists and the window title.
struct CdaTrackNames {
  std::string title;      // the track's CD-Text title
  std::string performer;  // its performer, else the album's
};
// The names of CD track path from its disc's CD-Text; false (and *out empty) when the
// disc has no CD-Text title or performer for the track, or path is not a track of an
// Audio CD in a known drive.
bool CdaTrackText(const char* path, CdaTrackNames* out);
