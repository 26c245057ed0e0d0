#include "cd/cd_tracks.h"

#include "cd/cd_drives.h"
#include "cd/cd_engine.h"

namespace {

// The drive of a disc the last scan found to be an Audio CD.
bool HoldsAudioCd(int drive) {
  return drive >= 1 && drive <= kMaxCdDrives && drive <= g_cddrivecount && g_cddrives[drive].hasaudio != 0;
}

}  // namespace

int CdaDriveTrackCount(int drive) {
  if (!HoldsAudioCd(drive)) return 0;
  // The record is device input: a count outside the CD range means no tracks.
  const int n = g_cddrives[drive].tracklast.load();
  return n >= 1 && n <= 99 ? n : 0;
}

int64_t CdaDriveTrackMs(int drive, int track) {
  if (drive < 1 || drive > kMaxCdDrives || drive > g_cddrivecount) return -1;
  // Both bounds from one table: a scan on the play thread may replace it meanwhile.
  int32_t start = 0, end = 0;
  if (!CR_DriveTrackBounds(drive - 1, track, &start, &end)) return -1;
  return end > start ? CdSectorsToMs(static_cast<int64_t>(end) - start) : 0;
}

int CdaDriveTrackSeconds(int drive, int track) {
  const int64_t ms = CdaDriveTrackMs(drive, track);
  return ms < 0 ? -1 : static_cast<int>(ms / 1000);
}

bool CdaDriveTrackIsData(int drive, int track) {
  return HoldsAudioCd(drive) && CR_DriveTrackIsData(drive - 1, track);
}

int CdaDriveAudioTrackCount(int drive) { return HoldsAudioCd(drive) ? CR_DriveAudioTrackCount(drive - 1) : 0; }

bool CdaDiscText(int drive, CdText* out) {
  if (HoldsAudioCd(drive)) return CR_DriveText(drive - 1, out);
  *out = CdText{};
  return false;
}
