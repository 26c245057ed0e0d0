#include "cd/cd_drives.h"

CdDrive g_cddrives[kMaxCdDrives + 1];
int g_cddrivecount = 0;

// The drive scan arrives with the CD reading engine; until then no drive is known,
// which every caller handles as "no Audio CD".
int CdaInitCDRom() {
  g_cddrivecount = 0;
  return 0;
}

void CdaShutdown() {}
