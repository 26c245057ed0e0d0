// The CD reading engine: the CD devices of the machine with one settings record each
// (kept in svcda.ini), the TOC of a disc, raw audio reading by ranges and chunks with
// the command form that suits the drive, the speed, the block length, the tray lock and
// the eject. One engine instance; the operations act on its selected drive and answer
// 0 for success unless said otherwise.
//
// Threads: the drive layer (cd_drives.h) calls the engine with its drive lock held, from
// the GUI thread or the play thread. CR_DriveTrackCount, CR_DriveTocEntry and
// CR_DriveName, CR_DriveText and CR_DriveAudioTrackCount take no such lock: any thread
// may call them at any time.
#pragma once

#include <cstdint>
#include <vector>

#include "cd/cd_commands.h"

struct CdText;

struct DriveParams {
  char DriveName[256];           // identification; names the drive's settings section
  int32_t nNumReadSectors;       // sectors per read command
  int32_t nOffsetStart;          // added to the first sector of every range
  int32_t nOffsetEnd;            // added to the end of every range
  int32_t nSpeed;                // read speed (x single speed) set at a range's first chunk; <= 0 none
  int32_t nSpinUpTime;           // seconds of reading the first sector before the first chunk
  int32_t bSwapLefRightChannel;  // 1: exchange left and right of every frame
  int32_t DriveType;             // preset of the command settings; 19 keeps the record's own
  int32_t ReadMethod;            // read command form 0..9
  int32_t SetSpeed;              // 1 SET CD SPEED, 2 speed page, 4/5 page with the block length switch
  int32_t Endian;                // 1 samples as delivered; 0 the two bytes of every sample exchanged
  int32_t EnableMode;            // 1: block length 2352 while a range is open, 2048 after
  int32_t nDensity;              // density code sent with the switch to 2352
  int32_t bAtapi;                // 1 MODE SELECT (10), 0 MODE SELECT (6)
  uint8_t nTarget;               // SCSI target id
  uint8_t nAdapter;              // host adapter number
  uint8_t nLun;                  // logical unit
  int32_t bAspiPosting;          // kept, loaded and saved only
  int32_t nAspiTimeOut;          // kept, loaded and saved only
  int32_t bLockDuringRead;       // 1: tray locked while a range is open
  int32_t nRippingMode;          // must be 0
  // Secure reading (bSecureRead 1): each chunk is read twice, with a one-sector read far
  // away in between so that the second read comes from the disc and not from the drive's
  // cache, and the two compared sector by sector; a sector the reads disagree on (or one
  // a read marks with C2 errors, where the drive gives them) is read again, up to
  // nSecureRereads more reads of the chunk, until two reads agree on it. 0: one read.
  int32_t bSecureRead;
  int32_t nSecureRereads;
};

inline constexpr int32_t kDefaultSecureRereads = 8;
inline constexpr int32_t kMaxSecureRereads = 99;

// The built-in defaults.
DriveParams DefaultDriveParams();
// Applies the command-settings preset of p.DriveType.
void ApplyDriveTypePreset(DriveParams& p);

// Failure codes of CR_Init.
inline constexpr int kCrNoEngine = 7;
inline constexpr int kCrNoDrive = 8;
inline constexpr int kCrAspiNotFound = 9;
inline constexpr int kCrNoPassThroughDrive = 10;

int CR_Init(const char* inipath);
int CR_Shutdown();
int CR_DriveCount();
void CR_SelectDrive(int index);
int CR_GetDriveParams(DriveParams* p);
int CR_SetCDROMParameters(const DriveParams* p);
// Reads the TOC of the selected drive; with a disc whose TOC differs from the one read
// before (or after the drive was not ready), also its CD-Text (READ TOC format 5) and,
// for an enhanced CD, its sessions (format 1).
int CR_ReadToc();
int CR_TrackCount();
// Start sector of TOC entry i; 0 outside the TOC. track and adrcontrol may be null.
int32_t CR_TocEntry(int i, uint8_t* track = nullptr, uint8_t* adrcontrol = nullptr);
int CR_UnitReady();
int CR_OpenRipper(int32_t* chunkbytes, int32_t first, int32_t last);
int CR_RipChunk(uint8_t* buffer, int32_t* bytes);
int CR_CloseReader();

// What the secure reading of the chunk CR_RipChunk delivered last found: secure false
// for a chunk read once. rereads: the reads beyond the first two; unsure: per sector of
// the chunk, 1 when no two reads agreed on it (the sector is delivered as read last).
struct CrChunkCheck {
  bool secure = false;
  int32_t rereads = 0;
  std::vector<uint8_t> unsure;
};
const CrChunkCheck& CR_LastChunkCheck();
int CR_EjectCD(int eject);
int CR_GetTransport();
void CR_SetTransport(int layer);
int CR_SaveSettings();

// Read-only views of drive index (0-based) without selecting it: the TOC read last
// (-1 / 0 outside the list) and the identification ("" outside).
int CR_DriveTrackCount(int index);
int32_t CR_DriveTocEntry(int index, int i);
// The sectors [*start, *end) of track track (1..CR_DriveTrackCount) of drive index, by
// the rule of TocTrackSpan (cd_commands.h): to the next track's start, the last to the
// lead-out, the last audio track before an enhanced CD's data track to the end of its
// session. Both from one table of contents, even while a scan replaces it. False for a
// track the drive's table does not hold.
bool CR_DriveTrackBounds(int index, int track, int32_t* start, int32_t* end);
const char* CR_DriveName(int index);
// The CD-Text read with the TOC of drive index into *out; false (and *out empty) when
// the disc has none or the drive is not known.
bool CR_DriveText(int index, CdText* out);
// Audio tracks in the TOC of drive index (data tracks left out); 0 outside the list.
int CR_DriveAudioTrackCount(int index);
// True when track (1..99) of the TOC of drive index is a data track (an enhanced or
// mixed-mode CD); false for an audio track or one the TOC does not hold.
bool CR_DriveTrackIsData(int index, int track);
