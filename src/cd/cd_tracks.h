// The tracks of the Audio CDs in the drives, as the song lists and the song information
// need them: from the drive records and the TOC read at the last scan.
#pragma once

// Number of audio tracks (0..99) on the disc in drive 1..16 now; 0 for no Audio CD or a
// drive index out of range.
int CdaDriveTrackCount(int drive);
// Length in whole seconds of track 1..99 of the disc in drive; -1 when not known (no such
// drive or track).
int CdaDriveTrackSeconds(int drive, int track);
