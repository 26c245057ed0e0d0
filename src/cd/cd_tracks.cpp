#include "cd/cd_tracks.h"

#include "cd/cd_drives.h"
#include "cd/cd_engine.h"

int CdaDriveTrackCount(int drive) {
  if (drive < 1 || drive > kMaxCdDrives || drive > g_cddrivecount) return 0;
  const CdDrive& d = g_cddrives[drive];
  if (!d.hasaudio) return 0;
  // The record is device input: a count outside the CD range means no tracks.
  const int n = d.tracklast.load();
  return n >= 1 && n <= 99 ? n : 0;
}

int CdaDriveTrackSeconds(int drive, int track) {
  if (drive < 1 || drive > kMaxCdDrives || drive > g_cddrivecount) return -1;
  if (track < 1 || track > CR_DriveTrackCount(drive - 1)) return -1;
  const int32_t start = CR_DriveTocEntry(drive - 1, track - 1);
  const int32_t next = CR_DriveTocEntry(drive - 1, track);
  return next > start ? (next - start) / kCdSectorsPerSecond : 0;
}
