/*
 * Maps adapter, target and logical unit numbers onto the devices of the current SCSI transport.
 * PassStart probes each possible letter, stores address and INQUIRY data in g_pass and lists the
 * distinct ports in g_adapters. PassExecute looks the address up there, opens the device on first
 * use and keeps the handle until a new probe or PassStop closes it.
 */
#include "cd/cd_passthrough.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cd/cd_commands.h"

namespace {

struct PassEntry {
  int32_t port = 0;
  int32_t target = 0;
  int32_t lun = 0;
  bool present = false;
  int handle = -1;
  uint8_t inquiry[36]{};
};

PassEntry g_pass[kPassLetters];
std::vector<int32_t> g_adapters;  // ports in ascending order, port 0 always first

// Letter index 3 ('D') is device 0.
int DeviceOf(int letterindex) { return letterindex - ('D' - 'A'); }

int OpenDevice(int letterindex) {
  ScsiTransport& t = CurrentScsiTransport();
  int h = t.Open(DeviceOf(letterindex), true);
  if (h < 0) h = t.Open(DeviceOf(letterindex), false);
  return h;
}

// Opens, identifies and closes the device of letterindex; the entry is present after.
bool Probe(int letterindex) {
  PassEntry& e = g_pass[letterindex];
  ScsiTransport& t = CurrentScsiTransport();
  if (e.handle >= 0) t.Close(e.handle);
  // Cleared before the device is opened, so a failed probe leaves the entry absent rather than
  // stale.
  e = PassEntry{};
  int h = OpenDevice(letterindex);
  if (h < 0) return false;
  Cdb c = CdbInquiry(0);
  uint8_t inq[36]{};
  ScsiRequest r;
  r.cdb = c.b;
  r.cdblen = c.len;
  r.dir = ScsiDir::kIn;
  r.data = inq;
  r.datalen = sizeof inq;
  r.timeoutms = 5000;
  bool ok = t.Execute(h, r) == kScsiOk;
  if (ok) {
    // With result 1 the letter index serves as the port, target and unit staying 0: 'E' gets port
    // 4. Other nonzero results reject the device.
    ScsiAddress a;
    int res = t.Address(h, &a);
    if (res == 0) {
      e.port = a.port;
      e.target = a.target;
      e.lun = a.lun;
    } else if (res == 1) {
      e.port = letterindex;
    } else {
      ok = false;
    }
  }
  t.Close(h);
  if (!ok) return false;
  std::memcpy(e.inquiry, inq, sizeof inq);
  e.present = true;
  return true;
}

// adapter is a position in g_adapters, not a port: with ports 0 and 2, adapter 1 means port 2. A
// position outside the list falls back to port 0.
int FindEntry(int adapter, int target, int lun) {
  const int32_t port = adapter >= 0 && adapter < static_cast<int>(g_adapters.size()) ? g_adapters[static_cast<size_t>(adapter)] : 0;
  for (int i = 'C' - 'A'; i < kPassLetters; ++i)
    if (g_pass[i].present && g_pass[i].port == port && g_pass[i].target == target && g_pass[i].lun == lun) return i;
  return -1;
}

}  // namespace

bool PassIsCdLetter(int letter) {
  return letter >= 'D' && letter <= 'Z' && CurrentScsiTransport().DeviceExists(letter - 'D');
}

int PassStart() {
  PassStop();
  for (int i = 'C' - 'A'; i < kPassLetters; ++i)
    if (PassIsCdLetter('A' + i)) Probe(i);
  g_adapters.assign(1, 0);
  bool any = false;
  for (int i = 0; i < kPassLetters; ++i) {
    if (!g_pass[i].present) continue;
    any = true;
    if (std::find(g_adapters.begin(), g_adapters.end(), g_pass[i].port) == g_adapters.end())
      g_adapters.push_back(g_pass[i].port);
  }
  std::sort(g_adapters.begin(), g_adapters.end());
  return any ? 0 : 10;
}

void PassStop() {
  for (PassEntry& e : g_pass) {
    if (e.handle >= 0) CurrentScsiTransport().Close(e.handle);
    e = PassEntry{};
  }
  g_adapters.clear();
}

int PassSupportInfo(int* adapters) {
  *adapters = static_cast<int>(g_adapters.size());
  // PassStart always lists port 0, so an empty list means the layer is not started.
  return g_adapters.empty() ? 0xE8 : 1;
}

int PassDeviceType(int adapter, int target, int lun, int* type) {
  if (FindEntry(adapter, target, lun) >= 0) {
    *type = 5;
    return 1;
  }
  *type = 0x1F;
  return 0x82;
}

int PassExecute(int adapter, int target, int lun, ScsiRequest& r) {
  const int i = FindEntry(adapter, target, lun);
  if (i < 0 || r.cdb == nullptr) return 4;
  PassEntry& e = g_pass[i];
  // 0x12 is INQUIRY: at most the 36 stored bytes are copied, without touching the device.
  if (r.cdb[0] == 0x12) {
    const uint32_t n = std::min<uint32_t>(r.datalen, sizeof e.inquiry);
    if (r.data != nullptr) std::memcpy(r.data, e.inquiry, n);
    r.transferred = n;
    return 1;
  }
  ScsiTransport& t = CurrentScsiTransport();
  // Two passes at most. Probe resets the handle to -1, which makes the second pass open the device
  // again; other errors end at once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (e.handle < 0) e.handle = OpenDevice(i);
    int res = e.handle < 0 ? kScsiInvalidHandle : t.Execute(e.handle, r);
    if (res == kScsiOk) return 1;
    if (attempt > 0 || (res != kScsiMediaChanged && res != kScsiInvalidHandle)) return 4;
    // The disc changed or the handle went stale: look at the device afresh and try once more.
    if (!Probe(i)) return 4;
  }
  return 4;
}
