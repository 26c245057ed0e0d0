// The CD drive layer: a drive-letter view of the CD drives. Letter 'D' + N stands for
// /dev/srN; a drive root is "D:/" and an audio track is "D:/Track07.cda".
//
// Threads: every scan and every command to the drives runs under the layer's drive lock,
// on whichever thread calls it (the GUI thread scans while no track plays, the play
// thread scans before a track and reads it). The drive records and the track counts and
// lengths of cd_tracks.h may be read from any thread at any time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kMaxCdDrives = 16;
inline constexpr int kCdSectorsPerRead = 10;  // g_cdsectorsperread: one read is 23520 bytes
inline constexpr int kCdSectorsPerSecond = 75;

// The time of sectors sectors in ms, rounded to the nearest ms (a sector lasts 40/3 ms).
inline int64_t CdSectorsToMs(int64_t sectors) {
  return (sectors * 1000 + kCdSectorsPerSecond / 2) / kCdSectorsPerSecond;
}
// The sector (from a track's start) nearest to ms from it: the inverse of CdSectorsToMs,
// so that a seek to a time shown for a sector lands on that sector.
inline int64_t CdMsToSectors(int64_t ms) { return (ms * kCdSectorsPerSecond + 500) / 1000; }

// One drive record. Scans write it, on the GUI thread while stopped and on the play
// thread before a track opens (CdaSetActiveDriveLetter scans again); the GUI thread reads
// it at any time (IsAudioCd, the song lists, the player information), so every number
// is atomic. A scan publishes each field once with its new value: a reader never sees a
// record passing through zero while it is rescanned.
struct CdDrive {
  std::atomic<int32_t> letter;     // drive letter 'C'..'Z'; 0 when the record is free
  std::atomic<int32_t> present;    // 1 when the engine reported this drive
  std::atomic<int32_t> active;     // 1 for the drive selected for playing
  std::atomic<int32_t> hasaudio;   // 1 when the drive held a disc with more than one track at the last scan
  std::atomic<int32_t> track;      // track being played, 1..99; play thread
  std::atomic<int32_t> tracklast;  // number of tracks on the disc
  std::atomic<int32_t> sectors;    // lbalast - lbastart: the sectors of the track being played; play thread
  std::atomic<int32_t> lbastart;   // first sector of the track, from the TOC; play thread
  std::atomic<int32_t> lbalast;    // the sector after the track's last (CR_DriveTrackBounds); play thread
  std::atomic<int32_t> lba;        // next sector to read; play thread
  // The drive's root path, "%c:%c" (letter, separator). Rewritten only when a scan gives
  // the record another letter (the machine's drives changed), under the drive lock:
  // readers outside the drive layer take CdDriveRoot instead.
  char root[260];
};

// The root path of a record, made from its letter: "" for a free record.
inline std::string CdDriveRoot(const CdDrive& d) {
  const int letter = d.letter.load();
  return letter == 0 ? std::string() : std::string{static_cast<char>(letter), ':', '/'};
}

// Drive records 1..16; record 0 means "none" and stays empty.
extern CdDrive g_cddrives[kMaxCdDrives + 1];
// Number of drives found by the last scan, 0..16; written by scans (either thread).
extern std::atomic<int> g_cddrivecount;
// The drive selected for playing, 0 (none) or 1..g_cddrivecount; written by the play
// thread and by scans.
extern std::atomic<int> g_cdactive;
// The read buffer of the track being played: kCdSectorsPerRead sectors; empty while no
// track is open. Play thread only.
extern std::vector<uint8_t> g_cdabuf;

// (Re)scans the drives. Returns 0, or 1 when no drive holds an Audio CD (logged when the
// scan itself failed; a machine without drives is logged at the first such scan of a
// run only, until CdaShutdown).
int CdaInitCDRom();
// Empties every drive record (no drives known), as before the first scan.
void CdaForgetDrives();
// Shuts the CD reading engine down at program exit, which ends the run.
void CdaShutdown();
// The first CD drive letter 'C'..'Z' not yet held by records 1..n; 0 when none.
int GetNextCDDriveLetter(int n);
int CdaSetActiveDriveLetter(int letter);
int CdaGetCdInfo(int drive, int* first, int* last);
// Sets lbastart and lbalast of drive's record to the sectors of its track, from the TOC
// as CR_DriveTrackBounds gives them.
int CdaGetTrackStartEnd(int drive);
int CdaNumTracks();
int CdaMediaPresent();
int CdaSetBlockSize(int drive, int size);
int CdaSetSpindleSpeed(int drive, int speed);
int CdaOpenRipper();
// Reads up to kCdSectorsPerRead sectors at the record's lba into g_cdabuf, never beyond
// the track's end (lbalast); *bytes delivered, whole sectors from lba on. Reads that
// follow each other go on in one open range of the reading engine. A track read in order
// from its first sector to its last logs, after the last, its CRC32 and AccurateRip
// checksums (cd_checksums.h) and, read securely (DriveParams), its re-reads and the
// sectors no two reads agreed on:
//   "CdaReadTrack track 3 crc32 1A2B3C4D arv1 0123ABCD arv2 89ABCDEF rereads 4 unsure 0"
//   "CdaReadTrack track 3 crc32 1A2B3C4D arv1 0123ABCD arv2 89ABCDEF unchecked" (read once)
// The disc's first track is track 1, its last the last audio track.
int CdaReadTrack(int drive, int32_t* bytes);
// Ejects the disc of drive 1..16; 0 also when the drive refused (logged).
int CdaEject(int drive);
int CdaCleanup(int drive);
int CdaClose(int drive);

// The CD drive (1..g_cddrivecount) whose Audio CD holds path ("D:/Track01.cda"), else 0.
int IsAudioCd(const char* path);
