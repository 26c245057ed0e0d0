// A simulated MMC drive behind the SCSI transport: per drive an identification, a disc or
// none, its TOC, sector data as a known function of (LBA, byte), the tray state, a log of
// every command block, and faults to inject. Device n of the transport is drive n.
//
// Sample pattern: sample i (0..1175) of sector lba is the 16-bit value
//   (lba * 1176 + i) ^ ((lba >> 13) << 8)   (truncated to 16 bits)
// delivered low byte first; even samples are the left channel, odd ones the right.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cd/scsi_transport.h"

// The 16-bit value of sample i of sector lba, and byte b (0..2351) as the drive sends it.
uint16_t SimSample(int32_t lba, int32_t i);
uint8_t SimSectorByte(int32_t lba, int32_t b);

// One CD-Text string of a simulated disc: track 0 is the album. type is the pack type
// (0x80 title, 0x81 performer, 0x82 songwriter, 0x83 composer, 0x84 arranger, 0x85
// message, 0x87 genre with genrecode); text holds ISO-8859-1 bytes, as a disc does.
struct SimCdText {
  int track = 0;
  uint8_t type = 0x80;
  std::string text;
  int genrecode = 0;
};

// The packs a drive answers to READ TOC format 5 for texts (the answer's header not
// included): the first block only, in ISO-8859-1, each pack type's strings track after
// track from the album to lasttrack, a string that repeats the track before's sent as
// a tab, then the three size-information packs; with their CRCs.
std::vector<uint8_t> SimCdTextPacks(const std::vector<SimCdText>& texts, int lasttrack);

struct SimDrive {
  std::string vendor = "SONIVAR";  // 8 characters of identification (blank-padded)
  std::string product = "SIM CD";  // 16 characters
  bool exists = true;               // false: a gap in the device numbers
  ScsiAddress address{-1, 0, 0};     // port -1: the device number is the port
  bool addressunsupported = false;  // Address answers "not supported"
  bool disc = true;                 // a disc is in the drive
  std::vector<int32_t> tracks{0};   // start LBA of tracks 1..n
  int32_t leadout = 75 * 60;        // start of the lead-out
  std::vector<SimCdText> cdtext;    // none: READ TOC format 5 is refused
  std::set<int32_t> datatracks;     // tracks (1..n) the TOC marks as data tracks
  int32_t session2 = 0;             // the track (2..n) a second session begins with; 0: one session
  // Faults.
  std::set<int32_t> failreads;  // a read covering one of these sectors fails
  int32_t unitattention = 0;    // the next commands answer "media changed"
  int32_t invalidhandle = 0;    // the next commands answer "invalid handle"
  bool notready = false;        // TEST UNIT READY and reads fail
  int32_t tocanswerlength = -1; // >= 0: the TOC answer's data length field is this
  bool failopen = false;        // Open fails
  std::set<int32_t> cdtextbadcrc;  // the CD-Text packs (0, 1, ...) sent with a wrong CRC
  // Sectors read wrong: a flaky one on its first two reads (the two differing), an
  // unreadable one on every read (no two alike). A wrong sector is its pattern with
  // every byte changed by a value of the read's number.
  std::set<int32_t> flaky, unreadable;
  bool c2 = false;  // READ CD gives C2 error pointers (marking the wrong sectors); else refused
  // State.
  bool trayopen = false;
  bool locked = false;
  int32_t opens = 0;
  std::map<int32_t, int32_t> reads;  // of each flaky or unreadable sector so far
};

struct SimCommand {
  int drive;
  std::vector<uint8_t> cdb;
  std::vector<uint8_t> dataout;
};

class SimTransport final : public ScsiTransport {
 public:
  std::vector<SimDrive> drives;
  std::vector<SimCommand> log;
  bool keeplog = true;
  int64_t commands = 0;  // every command executed, also when the log is not kept

  bool DeviceExists(int n) override;
  int Open(int n, bool readwrite) override;
  int Address(int handle, ScsiAddress* addr) override;
  int Execute(int handle, ScsiRequest& r) override;
  void Close(int handle) override;
  // The opcodes of the commands logged for drive (-1: all drives), in order.
  std::vector<uint8_t> Opcodes(int drive = -1) const;

 private:
  int Read(SimDrive& d, int32_t lba, int32_t count, ScsiRequest& r, bool c2 = false);
  void Toc(SimDrive& d, ScsiRequest& r);
  void Sessions(SimDrive& d, ScsiRequest& r);
  int CdTextAnswer(SimDrive& d, ScsiRequest& r);
};

// The largest description SimLoadDescription reads, in bytes.
inline constexpr int64_t kSimDescriptionMaxBytes = 1 << 20;
// Devices the drive layer can reach (/dev/sr0 .. /dev/sr22, letters D: .. Z:).
inline constexpr int kSimMaxDevices = 23;

// Reads a text description of drives and discs into t (format in the README): 0, or 1
// with a log line naming the file and the line. Only a regular file of at most
// kSimDescriptionMaxBytes is read.
int SimLoadDescription(const char* path, SimTransport& t);
