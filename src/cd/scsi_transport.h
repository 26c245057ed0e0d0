// The operating-system side of the CD drives: the four calls through which the CD reading
// engine reaches a device (open, address, execute, close), and whether a device exists.
// Device n is /dev/srN in the real form; the simulated MMC drive (sim_drive.h) answers
// the same calls for tests and for SONIVAR_CD_SIM.
#pragma once

#include <cstddef>
#include <cstdint>

// Where a command's data goes.
enum class ScsiDir : int32_t { kNone, kIn, kOut };

// One command block with its data area and sense area.
struct ScsiRequest {
  const uint8_t* cdb = nullptr;
  int32_t cdblen = 0;
  ScsiDir dir = ScsiDir::kNone;
  uint8_t* data = nullptr;
  uint32_t datalen = 0;
  uint8_t sense[32]{};
  int32_t senselen = 24;  // sense bytes asked for, at most sizeof sense
  int32_t timeoutms = 15000;
  uint32_t transferred = 0;  // out: data bytes the device really moved
};

// Results of ScsiTransport::Execute.
enum ScsiResult : int32_t {
  kScsiOk = 0,
  kScsiError = 1,          // the device answered with a check condition or the call failed
  kScsiMediaChanged = 2,   // UNIT ATTENTION, ASC 0x28: the disc was changed
  kScsiInvalidHandle = 3,  // the handle is not (or no longer) a device
};

// The SCSI address of an open device.
struct ScsiAddress {
  int32_t port = 0;
  int32_t target = 0;
  int32_t lun = 0;
};

class ScsiTransport {
 public:
  virtual ~ScsiTransport() = default;
  // True when device n (0..22) exists as a CD drive.
  virtual bool DeviceExists(int n) = 0;
  // Opens device n read-write (readwrite true) or read-only; a handle >= 0, or -1.
  virtual int Open(int n, bool readwrite) = 0;
  // The address of the open device: 0, 1 when the system does not support the question,
  // 2 on any other failure.
  virtual int Address(int handle, ScsiAddress* addr) = 0;
  // Sends r to the open device and waits for its completion; a ScsiResult.
  virtual int Execute(int handle, ScsiRequest& r) = 0;
  virtual void Close(int handle) = 0;
};

// The transport the engine uses now: the SG_IO form unless another one was installed.
ScsiTransport& CurrentScsiTransport();
// Installs t (nullptr: the SG_IO form again). The caller keeps t alive while it is in use.
void UseScsiTransport(ScsiTransport* t);
