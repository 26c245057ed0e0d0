#include "cd/cd_drives.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "cd/cd_checksums.h"
#include "cd/cd_engine.h"
#include "cd/cd_passthrough.h"
#include "platform/app_paths.h"
#include "platform/file_utils.h"
#include "platform/log.h"

namespace {

// The text of path up to its first separator ("D:" of "D:/Track01.cda").
std::string DrivePart(const char* path) {
  const char* sep = std::strchr(path, kPathSep);
  return sep == nullptr ? std::string(path) : std::string(path, static_cast<size_t>(sep - path));
}

}  // namespace

CdDrive g_cddrives[kMaxCdDrives + 1];
std::atomic<int> g_cddrivecount{0};
std::atomic<int> g_cdactive{0};
std::vector<uint8_t> g_cdabuf;

namespace {

// The drive lock: every scan and every command to the drives runs under it, whichever
// thread sends it (the GUI thread's scans while no track plays, the play thread's scan
// before a track and its reads). It guards the engine, the pass-through layer, the
// simulated drives and the words below, and the records' roots; the records' numbers
// are atomic, for the readers that take no lock.
std::mutex g_drivemutex;
using DriveLock = std::lock_guard<std::mutex>;

bool g_cdinit = false;       // the engine was initialised by CR_Init
int32_t g_readernext = -1;    // the sector the open reader delivers next; -1: none open
int32_t g_chunkbytes = 0;     // the reader's buffer size
// "no drive found" was logged in this run: a machine without a drive would otherwise
// log it at every scan. CdaShutdown ends the run.
bool g_nodrivelogged = false;

// The checks of the track being read, from its first sector on while the reads follow
// each other to its end: the checksums, and what the secure reading found.
struct TrackCheck {
  bool on = false;      // the track has been read in order from its start so far
  int track = 0;
  int32_t next = 0;     // the sector it goes on with
  bool secure = false;  // every chunk of it was read securely
  int64_t rereads = 0, unsure = 0;
  TrackChecksums sums;
};
TrackCheck g_trackcheck;

// Feeds the sectors [lba, lba + keep) just read of the track of d, the first of them
// skip sectors into the engine's last chunk, to the track's checks; after its last
// sector logs them.
void CheckTrack(int drive, const CdDrive& d, int32_t lba, int32_t skip, int32_t keep) {
  TrackCheck& t = g_trackcheck;
  const int32_t end = d.lbalast.load();
  if (lba == d.lbastart.load()) {
    t = TrackCheck{};
    t.on = true;
    t.track = d.track.load();
    t.next = lba;
    t.secure = true;
    t.sums.Begin(static_cast<int64_t>(end - lba) * kCdSamplesPerSector, t.track == 1,
                 t.track == CR_DriveAudioTrackCount(drive - 1));
  }
  if (!t.on || lba != t.next || keep <= 0) {
    t.on = false;
    return;
  }
  const CrChunkCheck& check = CR_LastChunkCheck();
  t.secure = t.secure && check.secure;
  t.rereads += check.rereads;
  for (int32_t s = skip; s < skip + keep && static_cast<size_t>(s) < check.unsure.size(); ++s)
    t.unsure += check.unsure[static_cast<size_t>(s)];
  t.sums.Add(std::span<const uint8_t>(g_cdabuf.data(), static_cast<size_t>(keep) * kCdSectorBytes));
  t.next = lba + keep;
  if (t.next < end) return;
  t.on = false;
  if (t.secure)
    svLog("CdaReadTrack track %d crc32 %08X arv1 %08X arv2 %08X rereads %lld unsure %lld", t.track, t.sums.Crc32(),
          t.sums.AccurateRipV1(), t.sums.AccurateRipV2(), static_cast<long long>(t.rereads),
          static_cast<long long>(t.unsure));
  else
    svLog("CdaReadTrack track %d crc32 %08X arv1 %08X arv2 %08X unchecked", t.track, t.sums.Crc32(),
          t.sums.AccurateRipV1(), t.sums.AccurateRipV2());
}

bool DriveIndexOk(int drive) { return drive >= 1 && drive <= kMaxCdDrives; }

// Empty while the settings folder is not known (the engine then keeps no settings file).
std::string IniPath() { return g_settingsdir.empty() ? std::string() : g_settingsdir + "/svcda.ini"; }

// The first CD drive letter 'C'..'Z' that letterof(1..n) does not hold; 0 when none.
template <typename LetterOf>
int FirstFreeCdLetter(int n, LetterOf letterof) {
  for (int letter = 'C'; letter <= 'Z'; ++letter) {
    if (!PassIsCdLetter(letter)) continue;
    bool taken = false;
    for (int i = 1; i <= n && i <= kMaxCdDrives; ++i) taken = taken || letterof(i) == letter;
    if (!taken) return letter;
  }
  return 0;
}

// What a scan finds for one record.
struct Scanned {
  int32_t letter = 0, present = 0, hasaudio = 0, tracklast = 0;
};

// Stores what the scan found in the records: each field once, with its new value.
void Publish(const Scanned (&found)[kMaxCdDrives + 1]) {
  for (int i = 0; i <= kMaxCdDrives; ++i) {
    CdDrive& d = g_cddrives[i];
    const Scanned& f = found[i];
    if (d.letter.load() != f.letter || (f.letter == 0) != (d.root[0] == '\0')) {
      // A free record has no root, so that it matches no path.
      if (f.letter == 0) d.root[0] = '\0';
      else std::snprintf(d.root, sizeof d.root, "%c:%c", f.letter, '/');
    }
    d.letter = f.letter;
    d.present = f.present;
    d.hasaudio = f.hasaudio;
    d.tracklast = f.tracklast;
    d.active = 0;
    d.track = 0;
  }
}

}  // namespace

int CdaUseSimulationFromEnvironment();

void CdaForgetDrives() {
  DriveLock lock(g_drivemutex);
  const Scanned none[kMaxCdDrives + 1];
  Publish(none);
  g_cddrivecount = 0;
  g_cdactive = 0;
}

int GetNextCDDriveLetter(int n) {
  if (n <= 0) {
    svLog("GetNextCDDriveLetter bad drive index");
    return 0;
  }
  return FirstFreeCdLetter(n, [](int i) { return g_cddrives[i].letter.load(); });
}

namespace {

// The scan of CdaInitCDRom, with the drive lock held.
int ScanLocked() {
  // The records are rewritten once the scan is over; until then they show the last one.
  Scanned found[kMaxCdDrives + 1];
  g_cdactive = 0;
  CdaUseSimulationFromEnvironment();
  const std::string ini = IniPath();
  if (!g_cdinit) {
    if (CR_Init(ini.c_str()) == 1) {
      Publish(found);
      svLog("CdaInitCDRom CR_Init 1 '%s' failed", ini.c_str());
      return 1;
    }
    g_cdinit = true;
  }
  int count = 0;
  for (int attempt = 1;; ++attempt) {
    count = CR_DriveCount();
    if (count > 0) break;
    if (attempt == 2) {
      Publish(found);
      g_cddrivecount = 0;
      if (!g_nodrivelogged) svLog("CdaInitCDRom no cdrom drive found");
      g_nodrivelogged = true;
      return 1;
    }
    // The host-adapter library of other systems does not exist here: switching to it
    // would only make every other scan fail, so the second attempt probes the devices
    // through the pass-through layer again.
    CR_SetTransport(1);
    CR_SaveSettings();
    if (CR_Init(ini.c_str()) == 1) {
      g_cdinit = false;
      Publish(found);
      g_cddrivecount = 0;
      svLog("CdaInitCDRom CR_Init 2 '%s' failed", ini.c_str());
      return 1;
    }
  }
  if (count > kMaxCdDrives) {
    svLog("CdaInitCDRom found %d cdrom drives, limited to first %d", count, kMaxCdDrives);
    count = kMaxCdDrives;
  }
  int withaudio = 0;
  for (int i = 1; i <= count; ++i) {
    Scanned& d = found[i];
    d.present = 1;
    // Record i itself holds no letter yet.
    d.letter = FirstFreeCdLetter(i, [&found](int k) { return found[k].letter; });
    CR_SelectDrive(i - 1);
    if (CR_UnitReady() == 1) {
      CR_ReadToc();
      d.tracklast = CR_TrackCount();
      // A single track is a data disc, not an Audio CD.
      if (d.tracklast > 1) {
        d.hasaudio = 1;
        ++withaudio;
      }
    }
  }
  Publish(found);
  g_cddrivecount = count;
  return withaudio > 0 ? 0 : 1;
}

int MediaPresentLocked() { return CR_UnitReady() == 1 ? 1 : 0; }

}  // namespace

int CdaInitCDRom() {
  DriveLock lock(g_drivemutex);
  return ScanLocked();
}

int CdaSetActiveDriveLetter(int letter) {
  if (letter < 'D' || letter > 'Z') {
    svLog("CdaSetActiveDriveLetter bad driveletter '%c' (%d)", letter >= 32 && letter < 127 ? letter : '?', letter);
    return 1;
  }
  DriveLock lock(g_drivemutex);
  if (ScanLocked() != 0) {
    svLog("CdaSetActiveDriveLetter CdaInitCDRom failed driveletter '%c' (%d)", letter, letter);
    return 1;
  }
  int found = 0;
  for (int i = 1; i <= g_cddrivecount && i <= kMaxCdDrives; ++i)
    if (g_cddrives[i].letter == letter) {
      found = i;
      break;
    }
  if (found == 0) {
    svLog("CdaSetActiveDriveLetter '%c:' not found", letter);
    return 1;
  }
  for (int i = 1; i <= kMaxCdDrives; ++i) g_cddrives[i].active = 0;
  g_cddrives[found].active = 1;
  g_cdactive = found;
  CR_SelectDrive(found - 1);
  return 0;
}

int CdaGetCdInfo(int drive, int* first, int* last) {
  if (!DriveIndexOk(drive)) {
    svLog("CdaGetCdInfo bad drive index=%d", drive);
    return 1;
  }
  if (first == nullptr) {
    svLog("CdaGetCdInfo drive=%d null StrtTrk", drive);
    return 1;
  }
  if (last == nullptr) {
    svLog("CdaGetCdInfo drive=%d null EndTrk", drive);
    return 1;
  }
  DriveLock lock(g_drivemutex);
  if (MediaPresentLocked() != 1) {
    svLog("CdaGetCdInfo no media present");
    return 1;
  }
  CR_ReadToc();
  const int n = CR_TrackCount();
  if (n < 1) {
    svLog("CdaGetCdInfo no tracks");
    return 1;
  }
  *first = 1;
  *last = n;
  return 0;
}

int CdaGetTrackStartEnd(int drive) {
  if (!DriveIndexOk(drive)) {
    svLog("CdaGetTrackStartEnd bad drive index=%d", drive);
    return 1;
  }
  CdDrive& d = g_cddrives[drive];
  DriveLock lock(g_drivemutex);
  int32_t start = 0, end = 0;
  if (!CR_DriveTrackBounds(drive - 1, d.track, &start, &end)) start = end = 0;
  d.lbastart = start;
  d.lbalast = end;
  return 0;
}

int CdaNumTracks() {
  DriveLock lock(g_drivemutex);
  return CR_TrackCount();
}

int CdaMediaPresent() {
  DriveLock lock(g_drivemutex);
  return MediaPresentLocked();
}

int CdaSetBlockSize(int drive, int size) {
  if (DriveIndexOk(drive)) return 0;
  svLog("CdaSetBlockSize bad drive index=%d blocksize=%d", drive, size);
  return 1;
}

int CdaSetSpindleSpeed(int drive, int speed) {
  if (DriveIndexOk(drive)) return 0;
  svLog("CdaSetSpindleSpeed bad drive index=%d speed=%d", drive, speed);
  return 1;
}

int CdaOpenRipper() {
  DriveLock lock(g_drivemutex);
  DriveParams p;
  CR_GetDriveParams(&p);
  p.nNumReadSectors = kCdSectorsPerRead;
  p.nSpeed = 1;
  p.bLockDuringRead = 0;
  if (CR_SetCDROMParameters(&p) != 0) {
    svLog("CdaOpenRipper CR_SetCDROMParameters failed");
    return 1;
  }
  CR_ReadToc();
  // The engine takes the settings: a range it refuses fails here. The first read opens
  // the range of the track it reads.
  if (CR_OpenRipper(&g_chunkbytes, CR_TocEntry(0), CR_TocEntry(0)) != 0) {
    svLog("CdaOpenRipper CR_OpenRipper failed");
    return 1;
  }
  g_readernext = -1;
  return 0;
}

int CdaReadTrack(int drive, int32_t* bytes) {
  if (bytes == nullptr) return 1;
  *bytes = 0;
  if (!DriveIndexOk(drive)) {
    svLog("CdaReadTrack bad drive index=%d", drive);
    return 1;
  }
  CdDrive& d = g_cddrives[drive];
  DriveLock lock(g_drivemutex);
  if (g_cdabuf.empty()) {
    svLog("CdaReadTrack drive=%d NULL buf (lba=%d)", drive, d.lba.load());
    return 1;
  }
  const int32_t lba = d.lba.load(), end = d.lbalast.load();
  if (lba >= end) return 0;
  if (g_readernext != lba) {
    // A range of the engine holds at least kCdSectorsPerRead sectors: near the track's
    // end it opens that many before the end (the sectors before lba are dropped), so
    // that no read goes past the end, which may be the disc's.
    const int32_t from = std::max(0, std::min(lba, end - kCdSectorsPerRead));
    CR_CloseReader();
    if (CR_OpenRipper(&g_chunkbytes, from, end - 1) != 0) {
      svLog("CdaReadTrack CR_OpenRipper failed lba=%d lbasperread=%d", lba, kCdSectorsPerRead);
      g_readernext = -1;
      return 1;
    }
    g_readernext = from;
  }
  // The engine's chunk never exceeds the buffer: sectors per read is set to its size.
  if (g_chunkbytes > static_cast<int32_t>(g_cdabuf.size()) || CR_RipChunk(g_cdabuf.data(), bytes) == 1) {
    svLog("CdaReadTrack CR_RipChunk failed lba=%d lbasperread=%d", lba, kCdSectorsPerRead);
    g_readernext = -1;
    return 1;
  }
  const int32_t got = *bytes / kCdSectorBytes;
  const int32_t skip = std::clamp(lba - g_readernext, 0, got);
  const int32_t keep = std::clamp(end - lba, 0, got - skip);
  g_readernext += got;
  if (skip > 0)
    std::memmove(g_cdabuf.data(), g_cdabuf.data() + static_cast<size_t>(skip) * kCdSectorBytes,
                 static_cast<size_t>(keep) * kCdSectorBytes);
  *bytes = keep * kCdSectorBytes;
  CheckTrack(drive, d, lba, skip, keep);
  return 0;
}

int CdaEject(int drive) {
  if (!DriveIndexOk(drive)) {
    svLog("CdaEject bad drive index=%d", drive);
    return 1;
  }
  DriveLock lock(g_drivemutex);
  if (ScanLocked() != 0) {
    svLog("CdaEject CdaInitCDRom failed");
    return 1;
  }
  CR_SelectDrive(drive - 1);
  if (CR_UnitReady() == 1) {
    DriveParams p;
    CR_GetDriveParams(&p);
    if (CR_EjectCD(1) != 1) svLog("CdaEject CR_EjectCD failed drive=%d '%s'", drive, p.DriveName);
  }
  return 0;
}

int CdaCleanup(int drive) {
  if (DriveIndexOk(drive)) return 0;
  svLog("CdaCleanup bad drive index=%d", drive);
  return 1;
}

int CdaClose(int drive) {
  DriveLock lock(g_drivemutex);
  CR_CloseReader();
  g_readernext = -1;
  CdaCleanup(drive);
  std::vector<uint8_t>().swap(g_cdabuf);
  return 0;
}

void CdaShutdown() {
  DriveLock lock(g_drivemutex);
  CR_Shutdown();
  g_cdinit = false;
  g_nodrivelogged = false;
}

int IsAudioCd(const char* path) {
  if (path == nullptr || *path == '\0') {
    svLog("IsAudioCd null fname");
    return 0;
  }
  std::string drive = DrivePart(path);
  const int scanned = g_cddrivecount.load();
  int count = scanned < 0 ? 0 : (scanned > kMaxCdDrives ? kMaxCdDrives : scanned);
  for (int i = 1; i <= count; ++i) {
    const CdDrive& d = g_cddrives[i];
    const std::string root = CdDriveRoot(d);
    if (root.empty()) continue;  // a free record matches nothing
    if (DrivePart(root.c_str()) == drive && d.hasaudio) return i;
  }
  return 0;
}
