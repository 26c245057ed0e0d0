// The MMC and SCSI command blocks the CD reading engine sends, byte for byte, and the
// parsing of the READ TOC answer. lun goes into the top three bits of byte 1.
#pragma once

#include <cstdint>
#include <span>

inline constexpr int kCdSectorBytes = 2352;
// The C2 error pointers READ CD sends after a sector when byte 9 asks for them (bit 1):
// one bit per byte of the sector, set for a byte the drive could not correct.
inline constexpr int kCdC2Bytes = kCdSectorBytes / 8;
inline constexpr int kCdMaxTocEntries = 100;  // 99 tracks and the lead-out
inline constexpr uint32_t kTocAnswerBytes = 2048;

struct Cdb {
  uint8_t b[12]{};
  int32_t len = 0;
};

Cdb CdbTestUnitReady();
Cdb CdbInquiry(int lun);                    // allocation length 36
Cdb CdbReadToc(int lun);                    // LBA form, from track 1, 2048 bytes
Cdb CdbReadCdText(int lun, uint16_t length); // READ TOC/PMA/ATIP format 5, length bytes asked for
Cdb CdbReadSessionInfo(int lun);            // READ TOC format 1 (sessions), LBA form, 12 bytes
Cdb CdbStartStop(int lun, bool eject);      // 2 eject, 3 load
Cdb CdbPreventAllow(int lun, bool lock);
// SET CD SPEED with nSpeed x 176 kB/s (0xFFFF from 48 on), write speed 0xFFFF.
Cdb CdbSetCdSpeed(int lun, int speed);
// MODE SELECT (6) with the 0x31 speed page; its 8 data bytes go to data.
Cdb CdbModeSelectSpeedPage(int speed, uint8_t data[8]);
// The read command of method 0..9 for count sectors at lba; false for another method.
bool CdbRead(int method, int lun, int32_t lba, int32_t count, Cdb* cdb);

// The block length switch: a MODE SELECT (10) when atapi, else (6), and its data.
struct ModeSelectBlock {
  Cdb cdb;
  uint8_t data[24]{};
  int32_t datalen = 0;
};
// density and blocklen as sent; setspeed and speed choose the page behind the block
// descriptor (only for a block length other than 2048 and speed > 0).
ModeSelectBlock BuildBlockLengthSwitch(bool atapi, int lun, int density, int blocklen,
                                       int setspeed, int speed);

struct TocEntry {
  uint8_t adrcontrol = 0;
  uint8_t track = 0;
  int32_t lba = 0;
  bool operator==(const TocEntry&) const = default;
};
// Parses the received part of a READ TOC answer into entries (at most 100); the count
// is the answer's own (length - 2) / 8, clamped to what was received and to 100.
// Returns the number of entries stored.
int ParseTocAnswer(std::span<const uint8_t> received, TocEntry* entries);

// The first track of the disc's last session, from the received part of a READ TOC
// format 1 answer, when that answer shows more than one session; else 0 (one session,
// or an answer too short to tell).
int ParseLastSessionTrack(std::span<const uint8_t> received);

// Sectors between the end of an enhanced CD's audio session and its data track: the
// first session's lead-out (6750), the second's lead-in (4500) and the pre-gap of its
// first track (150).
inline constexpr int32_t kCdSessionGapSectors = 11400;

// The sectors [*start, *end) of track 1..n of a TOC of n tracks and the lead-out (toc
// holds n + 1 entries). A track runs from its start to the next entry's start (the last
// one to the lead-out), with one exception: an audio track followed by a data track (the
// data session of an enhanced CD) ends where its own session does, so that the gap before
// the data track is not played. When the data track is the first of a second session
// (lastsessiontrack: the first track of the last session, 0 for a single session or
// not known), that is kCdSessionGapSectors before the data track's start; when the TOC
// shows no second session, the data track's start. False for a track outside the TOC.
bool TocTrackSpan(std::span<const TocEntry> toc, int track, int lastsessiontrack, int32_t* start, int32_t* end);
// Control bit 2 of a TOC entry marks a data track.
inline bool TocIsData(const TocEntry& e) { return (e.adrcontrol & 0x04) != 0; }
