// The tracks of the Audio CDs in the drives, as the song lists and the song information
// need them.
//
// SHELL: these answer from the drive records of the last scan (cd_drives.h) until the
// CD reading engine reads the table of contents itself; the CD layer replaces the
// bodies and keeps the declarations.
#pragma once

// Number of audio tracks (0..99) on the disc in drive 1..16 now; 0 for no Audio CD or a
// drive index out of range.
int CdaDriveTrackCount(int drive);
// Length in whole seconds of track 1..99 of the disc in drive; -1 when not known.
int CdaDriveTrackSeconds(int drive, int track);
