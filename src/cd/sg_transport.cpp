// The SG_IO form of the SCSI transport: /dev/srN opened without blocking, commands sent
// with the SG_IO ioctl, the address from SCSI_IOCTL_GET_IDLUN.
#include <fcntl.h>
#include <scsi/scsi.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "cd/scsi_transport.h"

namespace {

// Keeps no state of its own: a handle is the file descriptor itself, so a successful Open must be
// paired with one Close, and any thread may use the object with its own handles.
class SgTransport final : public ScsiTransport {
 public:
  bool DeviceExists(int n) override {
    struct stat st{};
    return stat(DevicePath(n).path, &st) == 0 && S_ISBLK(st.st_mode);
  }
  int Open(int n, bool readwrite) override {
    // Without O_NONBLOCK the open fails when the drive holds no disc; O_CLOEXEC keeps the
    // descriptor out of programs the process starts.
    int flags = (readwrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    return open(DevicePath(n).path, flags);
  }
  int Address(int handle, ScsiAddress* addr) override {
    struct {
      int dev_id;
      int host_unique_id;
    } idlun{};
    if (ioctl(handle, SCSI_IOCTL_GET_IDLUN, &idlun) != 0) return errno == ENOTTY || errno == EINVAL ? 1 : 2;
    // The kernel packs the address into one int: target in bits 0-7, logical unit in 8-15, channel
    // in 16-23 (not taken over) and host number in 24-31. So 0x02000100 gives target 0, lun 1,
    // port 2.
    addr->target = idlun.dev_id & 0xFF;
    addr->lun = (idlun.dev_id >> 8) & 0xFF;
    addr->port = (idlun.dev_id >> 24) & 0xFF;
    return 0;
  }
  int Execute(int handle, ScsiRequest& r) override {
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.dxfer_direction = r.dir == ScsiDir::kIn    ? SG_DXFER_FROM_DEV
                         : r.dir == ScsiDir::kOut ? SG_DXFER_TO_DEV
                                                  : SG_DXFER_NONE;
    if (r.datalen == 0) io.dxfer_direction = SG_DXFER_NONE;
    io.cmd_len = static_cast<unsigned char>(r.cdblen);
    io.cmdp = const_cast<unsigned char*>(r.cdb);
    io.dxferp = r.data;
    io.dxfer_len = r.datalen;
    // The kernel writes up to mx_sb_len bytes into r.sense, so the length is held to 0..32
    // whatever the caller asked for.
    int senselen = r.senselen < 0 ? 0 : (r.senselen > static_cast<int>(sizeof r.sense) ? static_cast<int>(sizeof r.sense) : r.senselen);
    io.sbp = r.sense;
    io.mx_sb_len = static_cast<unsigned char>(senselen);
    io.timeout = static_cast<unsigned>(r.timeoutms);
    r.transferred = 0;
    if (ioctl(handle, SG_IO, &io) != 0)
      return errno == EBADF || errno == ENODEV || errno == ENXIO ? kScsiInvalidHandle : kScsiError;
    int resid = io.resid < 0 ? 0 : io.resid;
    // The residue is what was not moved: datalen 2352 with residue 352 gives 2000. A residue above
    // datalen gives 0 instead of wrapping round.
    r.transferred = static_cast<uint32_t>(resid) > r.datalen ? 0 : r.datalen - static_cast<uint32_t>(resid);
    // A successful ioctl only means that the command was sent; the outcome at the device stands in
    // info.
    if ((io.info & SG_INFO_OK_MASK) == SG_INFO_OK) return kScsiOk;
    // Fixed or descriptor sense: the key and the additional sense code.
    int key = 0, asc = 0;
    // Response codes 0x72 and 0x73 are descriptor sense, with the key in byte 1 and the code in
    // byte 2. Fixed sense has them in bytes 2 and 12, hence the 13 bytes needed below.
    if (io.sb_len_wr >= 3 && (r.sense[0] & 0x7F) >= 0x72) {
      key = r.sense[1] & 0x0F;
      asc = r.sense[2];
    } else if (io.sb_len_wr >= 13) {
      key = r.sense[2] & 0x0F;
      asc = r.sense[12];
    }
    return key == 6 && asc == 0x28 ? kScsiMediaChanged : kScsiError;
  }
  void Close(int handle) override {
    if (handle >= 0) close(handle);
  }

 private:
  struct Path {
    char path[32];
  };
  static Path DevicePath(int n) {
    Path p{};
    std::snprintf(p.path, sizeof p.path, "/dev/sr%d", n);
    return p;
  }
};

SgTransport g_sgtransport;
// Installed by the first scan (SONIVAR_CD_SIM) and by tests; read by every command and
// by the drive-letter checks, which take no lock.
std::atomic<ScsiTransport*> g_scsitransport{&g_sgtransport};

}  // namespace

ScsiTransport& CurrentScsiTransport() { return *g_scsitransport.load(); }

void UseScsiTransport(ScsiTransport* t) { g_scsitransport = t != nullptr ? t : &g_sgtransport; }
