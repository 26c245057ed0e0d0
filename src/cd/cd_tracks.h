// The tracks of the Audio CDs in the drives, as the song lists and the song information
// need them: from the drive records and the TOC read at the last scan, with the disc's
// CD-Text read along with it.
#pragma once

#include <cstdint>

#include "cd/cd_text.h"

// Number of audio tracks (0..99) on the disc in drive 1..16 now; 0 for no Audio CD or a
// drive index out of range.
int CdaDriveTrackCount(int drive);
// Length in ms of track 1..99 of the disc in drive: its sectors (CR_DriveTrackBounds) as
// CdSectorsToMs rounds them, the length the track plays for; -1 when not known (no such
// drive or track).
int64_t CdaDriveTrackMs(int drive, int track);
// The same in whole seconds (rounded down); -1 when not known.
int CdaDriveTrackSeconds(int drive, int track);
// True when track 1..99 of the disc in drive is a data track, which is no song: the
// Audio CD list leaves it out. False for an audio track and for anything not known.
bool CdaDriveTrackIsData(int drive, int track);
// Audio tracks (0..99) in the TOC of the disc in drive: data tracks are not counted; 0
// for no Audio CD or a drive index out of range.
int CdaDriveAudioTrackCount(int drive);
// Copies the CD-Text of the disc in drive 1..16 into *out: the text read with its TOC
// (once per disc, by the scan that found it). False, with *out empty, when the drive is
// not known, holds no Audio CD, or its disc carries no CD-Text (or the drive does not
// give it). Any thread at any time: the copy is taken under the TOC's lock, so it is
// the text of one disc, even while a scan on another thread replaces it.
bool CdaDiscText(int drive, CdText* out);
