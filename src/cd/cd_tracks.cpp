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
  // Both entries from one table: a scan on the play thread may replace it meanwhile.
  int32_t start = 0, next = 0;
  if (!CR_DriveTrackBounds(drive - 1, track, &start, &next)) return -1;
  return next > start ? (next - start) / kCdSectorsPerSecond : 0;
}
