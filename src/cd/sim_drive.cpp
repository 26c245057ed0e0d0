#include "cd/sim_drive.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cd/cd_commands.h"
#include "platform/log.h"

uint16_t SimSample(int32_t lba, int32_t i) {
  const auto u = static_cast<uint32_t>(lba);
  return static_cast<uint16_t>((u * 1176u + static_cast<uint32_t>(i)) ^ ((u >> 13) << 8));
}

uint8_t SimSectorByte(int32_t lba, int32_t b) {
  const uint16_t s = SimSample(lba, b / 2);
  return static_cast<uint8_t>((b & 1) != 0 ? s >> 8 : s & 0xFF);
}

namespace {

void Sense(ScsiRequest& r, uint8_t key, uint8_t asc) {
  std::memset(r.sense, 0, sizeof r.sense);
  r.sense[0] = 0x70;
  r.sense[2] = key;
  r.sense[7] = 10;
  r.sense[12] = asc;
}

uint32_t Be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

void Padded(uint8_t* to, const std::string& s, size_t n) {
  std::memset(to, ' ', n);
  std::memcpy(to, s.data(), std::min(n, s.size()));
}

}  // namespace

bool SimTransport::DeviceExists(int n) {
  return n >= 0 && n < static_cast<int>(drives.size()) && drives[static_cast<size_t>(n)].exists;
}

int SimTransport::Open(int n, bool /*readwrite*/) {
  if (!DeviceExists(n) || drives[static_cast<size_t>(n)].failopen) return -1;
  ++drives[static_cast<size_t>(n)].opens;
  return n;
}

int SimTransport::Address(int handle, ScsiAddress* addr) {
  if (!DeviceExists(handle)) return 2;
  const SimDrive& d = drives[static_cast<size_t>(handle)];
  if (d.addressunsupported) return 1;
  *addr = d.address;
  if (addr->port < 0) addr->port = handle;
  return 0;
}

void SimTransport::Close(int /*handle*/) {}

std::vector<uint8_t> SimTransport::Opcodes(int drive) const {
  std::vector<uint8_t> ops;
  for (const SimCommand& c : log)
    if (drive < 0 || c.drive == drive) ops.push_back(c.cdb.empty() ? 0 : c.cdb[0]);
  return ops;
}

int SimTransport::Execute(int handle, ScsiRequest& r) {
  r.transferred = 0;
  if (!DeviceExists(handle) || r.cdb == nullptr || r.cdblen < 6) return kScsiInvalidHandle;
  SimDrive& d = drives[static_cast<size_t>(handle)];
  if (d.invalidhandle > 0) {
    --d.invalidhandle;
    return kScsiInvalidHandle;
  }
  ++commands;
  if (keeplog) {
    SimCommand c{handle, std::vector<uint8_t>(r.cdb, r.cdb + r.cdblen), {}};
    if (r.dir == ScsiDir::kOut && r.data != nullptr) c.dataout.assign(r.data, r.data + r.datalen);
    log.push_back(std::move(c));
  }
  if (d.unitattention > 0) {
    --d.unitattention;
    Sense(r, 6, 0x28);
    return kScsiMediaChanged;
  }
  const bool ready = d.disc && !d.trayopen && !d.notready;
  const uint8_t op = r.cdb[0];
  switch (op) {
    case 0x00:
      if (ready) return kScsiOk;
      Sense(r, 2, 0x3A);
      return kScsiError;
    case 0x12: {
      uint8_t inq[36]{};
      inq[0] = 5;
      inq[4] = 31;
      Padded(inq + 8, d.vendor, 8);
      Padded(inq + 16, d.product, 16);
      Padded(inq + 32, "1.00", 4);
      uint32_t n = std::min<uint32_t>(36, r.datalen);
      if (r.data != nullptr) std::memcpy(r.data, inq, n);
      r.transferred = n;
      return kScsiOk;
    }
    case 0x43:
      if (!ready) {
        Sense(r, 2, 0x3A);
        return kScsiError;
      }
      Toc(d, r);
      return kScsiOk;
    case 0x1B:
      if ((r.cdb[4] & 3) == 2) {
        if (d.locked) {
          Sense(r, 5, 0x53);
          return kScsiError;
        }
        d.trayopen = true;
      } else if ((r.cdb[4] & 3) == 3) {
        d.trayopen = false;
      }
      return kScsiOk;
    case 0x1E: d.locked = (r.cdb[4] & 1) != 0; return kScsiOk;
    case 0xBB:
    case 0x15:
    case 0x55: return kScsiOk;
    case 0x28:
    case 0xD5: return Read(d, static_cast<int32_t>(Be(r.cdb + 2, 4)), static_cast<int32_t>(Be(r.cdb + 7, 2)), r);
    case 0xD4:
      return r.cdblen == 10 ? Read(d, static_cast<int32_t>(Be(r.cdb + 2, 4)), static_cast<int32_t>(Be(r.cdb + 7, 2)), r)
                            : Read(d, static_cast<int32_t>(Be(r.cdb + 2, 4)), static_cast<int32_t>(Be(r.cdb + 6, 4)), r);
    case 0xBE: return Read(d, static_cast<int32_t>(Be(r.cdb + 2, 4)), static_cast<int32_t>(Be(r.cdb + 6, 3)), r);
    case 0xD8:
    case 0xA8: return Read(d, static_cast<int32_t>(Be(r.cdb + 2, 4)), static_cast<int32_t>(Be(r.cdb + 6, 4)), r);
    default: Sense(r, 5, 0x20); return kScsiError;
  }
}

int SimTransport::Read(SimDrive& d, int32_t lba, int32_t count, ScsiRequest& r) {
  if (!(d.disc && !d.trayopen && !d.notready)) {
    Sense(r, 2, 0x3A);
    return kScsiError;
  }
  if (lba < 0 || count < 0 || static_cast<int64_t>(lba) + count > d.leadout) {
    Sense(r, 5, 0x21);
    return kScsiError;
  }
  auto hit = d.failreads.lower_bound(lba);
  if (hit != d.failreads.end() && *hit < lba + count) {
    Sense(r, 3, 0x11);
    return kScsiError;
  }
  const int64_t bytes = std::min<int64_t>(static_cast<int64_t>(count) * kCdSectorBytes, r.datalen);
  if (r.data != nullptr) {
    for (int64_t k = 0; k < bytes; k += 2) {
      const int32_t s = static_cast<int32_t>(k / kCdSectorBytes);
      const uint16_t v = SimSample(lba + s, static_cast<int32_t>(k % kCdSectorBytes) / 2);
      r.data[k] = static_cast<uint8_t>(v & 0xFF);
      r.data[k + 1] = static_cast<uint8_t>(v >> 8);
    }
  }
  r.transferred = static_cast<uint32_t>(bytes);
  return kScsiOk;
}

void SimTransport::Toc(SimDrive& d, ScsiRequest& r) {
  std::vector<uint8_t> a(4 + 8 * (d.tracks.size() + 1), 0);
  const int n = static_cast<int>(d.tracks.size());
  for (int i = 0; i <= n; ++i) {
    uint8_t* e = a.data() + 4 + 8 * i;
    const int32_t lba = i < n ? d.tracks[static_cast<size_t>(i)] : d.leadout;
    e[1] = 0x10;
    e[2] = static_cast<uint8_t>(i < n ? i + 1 : 0xAA);
    const auto u = static_cast<uint32_t>(lba);
    e[4] = static_cast<uint8_t>(u >> 24);
    e[5] = static_cast<uint8_t>(u >> 16);
    e[6] = static_cast<uint8_t>(u >> 8);
    e[7] = static_cast<uint8_t>(u);
  }
  const int32_t length = d.tocanswerlength >= 0 ? d.tocanswerlength : static_cast<int32_t>(a.size() - 2);
  a[0] = static_cast<uint8_t>((length >> 8) & 0xFF);
  a[1] = static_cast<uint8_t>(length & 0xFF);
  a[2] = 1;
  a[3] = static_cast<uint8_t>(n);
  const uint32_t m = std::min<uint32_t>(static_cast<uint32_t>(a.size()), r.datalen);
  if (r.data != nullptr) std::memcpy(r.data, a.data(), m);
  r.transferred = m;
}

int SimLoadDescription(const char* path, SimTransport& t) {
  FILE* f = path != nullptr ? std::fopen(path, "r") : nullptr;
  if (f == nullptr) {
    svLog("SimLoadDescription fopen errno=%d '%s'", errno, path != nullptr ? path : "");
    return 1;
  }
  char line[1024];
  int lineno = 0;
  int result = 0;
  while (result == 0 && std::fgets(line, sizeof line, f) != nullptr) {
    ++lineno;
    line[std::strcspn(line, "\r\n")] = '\0';
    char* p = line + std::strspn(line, " \t");
    if (*p == '\0' || *p == '#') continue;
    char word[32] = {};
    int used = 0;
    if (std::sscanf(p, "%31s%n", word, &used) != 1) continue;
    char* rest = p + used + std::strspn(p + used, " \t");
    bool ok = true;
    if (std::strcmp(word, "drive") == 0) {
      SimDrive d;
      std::string id = rest;
      d.vendor = id.substr(0, std::min<size_t>(8, id.size()));
      d.product = id.size() > 8 ? id.substr(8, 16) : "";
      d.tracks.clear();
      d.disc = false;
      t.drives.push_back(d);
    } else if (t.drives.empty()) {
      ok = false;
    } else if (std::strcmp(word, "tracks") == 0) {
      SimDrive& d = t.drives.back();
      d.tracks.clear();
      char* end = rest;
      for (;;) {
        errno = 0;
        long v = std::strtol(rest, &end, 10);
        if (end == rest) break;
        if (errno != 0 || v < 0 || v > 449999 || d.tracks.size() >= 99) ok = false;
        d.tracks.push_back(static_cast<int32_t>(v));
        rest = end;
      }
      ok = ok && !d.tracks.empty() && *rest == '\0';
      d.disc = ok;
    } else if (std::strcmp(word, "leadout") == 0) {
      char* end = nullptr;
      errno = 0;
      long v = std::strtol(rest, &end, 10);
      ok = end != rest && errno == 0 && v > 0 && v <= 450000;
      t.drives.back().leadout = static_cast<int32_t>(v);
    } else if (std::strcmp(word, "nodisc") == 0) {
      t.drives.back().disc = false;
    } else {
      ok = false;
    }
    if (!ok) {
      svLog("SimLoadDescription bad line %d '%s'", lineno, path);
      result = 1;
    }
  }
  std::fclose(f);
  for (const SimDrive& d : t.drives)
    if (result == 0 && d.disc && (d.tracks.empty() || d.tracks.back() >= d.leadout)) {
      svLog("SimLoadDescription lead-out before the last track '%s'", path);
      result = 1;
    }
  return result;
}
