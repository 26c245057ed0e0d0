#include "cd/cd_tracks.h"

#include "cd/cd_drives.h"

int CdaDriveTrackCount(int drive) {
  if (drive < 1 || drive > kMaxCdDrives || drive > g_cddrivecount) return 0;
  const CdDrive& d = g_cddrives[drive];
  if (!d.hasaudio) return 0;
  // The record is device input: a count outside the CD range means no tracks.
  return d.tracklast >= 1 && d.tracklast <= 99 ? d.tracklast : 0;
}

// The track lengths come with the CD reading engine's table of contents.
int CdaDriveTrackSeconds(int drive, int track) {
  (void)drive, (void)track;
  return -1;
}
