// Audio CD reading: a simulated disc of 20 tracks (of lengths that are not whole seconds)
// read track by track through the drive layer, as the CD player reads a track: the scan,
// the TOC and the reader opened per track, then reads to the track's last sector. The
// simulated drive answers at once, so this measures the reading engine and the drive
// layer: x realtime (seconds of sound per second of wall time) and the SCSI commands
// sent per second of sound, counted where they enter the transport, by opcode. The
// sectors read must be the disc's: the figures of a run that missed one are refused.
//
// Each reading mode is one entry of kModes: the drive settings of svcda.ini it reads
// with (the reading engine is started afresh with them), and whether the drive gives C2
// error pointers; every mode reads the tracks as the player does. Secure reading reads
// each chunk twice with a one-sector read far away in between.
//
//   sonivar_cd_bench [minutes of disc, default 74]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cd/cd_commands.h"
#include "cd/cd_drives.h"
#include "cd/scsi_transport.h"
#include "cd/sim_drive.h"
#include "platform/app_paths.h"
#include "platform/locks.h"
#include "platform/log.h"

namespace {

constexpr int kTracks = 20;
constexpr int kDrive = 1;  // the record of the simulated drive, letter D

// Forwards every call to the simulated drive and counts the commands by opcode.
class CountingTransport final : public ScsiTransport {
 public:
  explicit CountingTransport(SimTransport& sim) : sim_(sim) {}
  bool DeviceExists(int n) override { return sim_.DeviceExists(n); }
  int Open(int n, bool readwrite) override { return sim_.Open(n, readwrite); }
  int Address(int handle, ScsiAddress* addr) override { return sim_.Address(handle, addr); }
  int Execute(int handle, ScsiRequest& r) override {
    if (r.cdb != nullptr && r.cdblen > 0) ++byop_[r.cdb[0]];
    return sim_.Execute(handle, r);
  }
  void Close(int handle) override { sim_.Close(handle); }

  int64_t Total() const {
    int64_t n = 0;
    for (const auto& [op, count] : byop_) n += count;
    return n;
  }
  const std::map<uint8_t, int64_t>& ByOpcode() const { return byop_; }
  void Clear() { byop_.clear(); }

 private:
  SimTransport& sim_;
  std::map<uint8_t, int64_t> byop_;
};

// Opens track as the CD player does (the drive scanned and made active, the TOC read,
// the reader set up); false when the drive layer refused.
bool OpenTrack(int track) {
  int first = 0, last = 0;
  if (CdaSetActiveDriveLetter('D') != 0 || CdaGetCdInfo(kDrive, &first, &last) != 0) return false;
  CdDrive& d = g_cddrives[kDrive];
  d.track = track;
  if (CdaGetTrackStartEnd(kDrive) != 0 || d.lbalast <= d.lbastart) return false;
  d.lba = d.lbastart.load();
  g_cdabuf.assign(static_cast<size_t>(kCdSectorsPerRead) * kCdSectorBytes, 0);
  return CdaOpenRipper() == 0;
}

// The player's reading: chunks of kCdSectorsPerRead sectors from the track's start to its
// end. The sectors delivered, -1 on a failure.
int64_t ReadTrack(int track) {
  if (!OpenTrack(track)) return -1;
  CdDrive& d = g_cddrives[kDrive];
  int64_t sectors = 0;
  while (d.lba < d.lbalast) {
    int32_t bytes = 0;
    if (CdaReadTrack(kDrive, &bytes) != 0 || bytes <= 0) {
      sectors = -1;
      break;
    }
    d.lba += bytes / kCdSectorBytes;
    sectors += bytes / kCdSectorBytes;
  }
  CdaClose(kDrive);
  return sectors;
}

struct Mode {
  const char* name;
  const char* settings;  // the [CDROM_DEFAULTS] lines of svcda.ini
  bool c2;
};

const Mode kModes[] = {
    {"burst", "", false},
    {"secure", "bSecureRead=1\n", false},
    {"secureC2", "bSecureRead=1\n", true},
};

// Starts the reading engine afresh with the settings of mode; false when the drive is
// not found.
bool StartMode(const Mode& mode, SimTransport& sim, const std::string& dir) {
  CdaShutdown();
  sim.drives[0].c2 = mode.c2;
  std::FILE* f = std::fopen((dir + "/svcda.ini").c_str(), "w");
  if (f == nullptr) return false;
  std::fprintf(f, "[CD-ROM]\nnTransportLayer=1\n[CDROM_DEFAULTS]\n%s", mode.settings);
  std::fclose(f);
  return CdaInitCDRom() == 0;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

const char* OpcodeName(uint8_t op) {
  switch (op) {
    case 0x00: return "TEST UNIT READY";
    case 0x12: return "INQUIRY";
    case 0x43: return "READ TOC";
    case 0xBB: return "SET CD SPEED";
    case 0xBE: return "READ CD";
    case 0x1E: return "PREVENT/ALLOW";
    case 0x15:
    case 0x55: return "MODE SELECT";
    default: return "other";
  }
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = argc > 1 ? std::atof(argv[1]) : 74.0;
  if (minutes <= 0 || minutes > 79) minutes = 74.0;
  std::string dir = (std::filesystem::temp_directory_path() / "svcdbench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  svLocksSetDir(dir);
  svLogSetPath(dir + "/svLog.txt");
  g_settingsdir = dir;

  // 20 tracks on a disc of the given minutes, starting off whole seconds.
  const auto sectors = static_cast<int32_t>(minutes * 60 * kCdSectorsPerSecond);
  SimTransport sim;
  sim.keeplog = false;
  SimDrive d;
  d.product = "BENCH DISC";
  d.tracks.clear();
  for (int t = 0; t < kTracks; ++t)
    d.tracks.push_back(static_cast<int32_t>(static_cast<int64_t>(sectors) * t / kTracks) + (t * 37) % 75);
  d.leadout = sectors;
  sim.drives = {d};
  CountingTransport counting(sim);
  UseScsiTransport(&counting);
  int status = 0;
  if (CdaInitCDRom() != 0) {
    std::fprintf(stderr, "the simulated drive was not found\n");
    status = 1;
  }
  const double sound = static_cast<double>(sectors) / kCdSectorsPerSecond;
  if (status == 0)
    std::printf("Simulated %.1f-minute disc (%d sectors), %d tracks read through the drive layer:\n", minutes,
                sectors, kTracks);
  for (const Mode& mode : kModes) {
    if (status != 0) break;
    if (!StartMode(mode, sim, dir)) {
      std::fprintf(stderr, "the simulated drive was not found\n");
      status = 1;
      break;
    }
    counting.Clear();
    const auto t0 = std::chrono::steady_clock::now();
    int64_t read = 0;
    for (int t = 1; t <= kTracks && read >= 0; ++t) {
      const int64_t n = ReadTrack(t);
      read = n < 0 ? -1 : read + n;
    }
    const double took = Seconds(t0);
    if (read != sectors) {
      std::printf("  %-8s: FAILED (%lld sectors read of %d)\n", mode.name, static_cast<long long>(read), sectors);
      status = 1;
      continue;
    }
    const int64_t commands = counting.Total();
    std::printf("  %-8s: %8.1f x realtime (%.2f s for %.0f s of sound), %lld commands, %.2f per second of sound\n",
                mode.name, sound / took, took, sound, static_cast<long long>(commands),
                static_cast<double>(commands) / sound);
    for (const auto& [op, count] : counting.ByOpcode())
      std::printf("            0x%02X %-16s %8lld  %7.2f/s\n", op, OpcodeName(op), static_cast<long long>(count),
                  static_cast<double>(count) / sound);
  }

  CdaShutdown();
  UseScsiTransport(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status;
}
