#include "cd/cd_engine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cd/cd_passthrough.h"
#include "cd/cd_profile.h"
#include "cd/cd_text.h"
#include "platform/locks.h"
#include "platform/log.h"

namespace {

// The largest sectors-per-read whose byte size still fits a signed 32-bit count.
constexpr int32_t kMaxReadSectors = INT32_MAX / kCdSectorBytes;

struct DriveRec {
  DriveParams p;
  // The TOC read last. A scan on the play thread (before a track opens) rewrites it while
  // the GUI thread may read it (the track lengths of the song lists): both under g_tocmutex.
  TocEntry toc[kCdMaxTocEntries];
  int32_t tocn = 0;
  // The first track of the disc's last session when the TOC has a data track after an
  // audio track (an enhanced CD) and the drive shows a second session; else 0.
  int lastsessiontrack = 0;
  // The CD-Text of the disc of that TOC, under g_tocmutex too. textread: it was asked
  // for since the disc came (the TOC changed or the drive was not ready in between).
  CdText text;
  bool textread = false;
  // Whether the drive gives C2 error pointers with READ CD: -1 not known yet, 0 no, 1 yes.
  int8_t c2 = -1;
};

// Also held while the engine record is put in place or taken away, so that the readers
// of the track lengths, which take no other lock, never see a record being built.
std::mutex g_tocmutex;

struct Engine {
  std::vector<DriveRec> drives;
  uint8_t selected = 0;
  std::string inipath;
  int32_t transport = 0;  // nTransportLayer: 1 the pass-through layer
  int32_t adapters = 0;
  bool initialised = false;
  // The reader. The buffer keeps its capacity from range to range.
  std::vector<uint8_t> buf;
  bool open = false;
  int32_t current = 0, start = 0, end = 0, sectorsleft = 0;
  int64_t bytesleft = 0;
  bool firstchunk = false;
  // Secure reading: the reads of a chunk (sectors, and per sector 1 for a failed read or
  // C2 errors), the answer of a read with C2 pointers, and what the last chunk found.
  std::vector<std::vector<uint8_t>> copies, bad;
  std::vector<uint8_t> raw;
  CrChunkCheck check;
};

// The engine; changed under the drive lock (cd_drives.cpp) and g_tocmutex together.
std::unique_ptr<Engine> g_engine;
// A read method beyond the table is logged once per run.
std::atomic<bool> g_badmethodlogged{false};

// An Engine may exist without being ready: after a failed CR_Init its transport setting can still
// be read, changed and saved.
bool Ready() { return g_engine != nullptr && g_engine->initialised; }

// The pointer refers into the drives vector, which grows only during Scan, so it holds until the
// next CR_Init or CR_Shutdown.
DriveRec* Selected() {
  if (!Ready() || g_engine->selected >= g_engine->drives.size()) return nullptr;
  return &g_engine->drives[g_engine->selected];
}

// Returns the status of PassExecute, where 1 is success, unlike the 0 of most CR_ functions. The
// request only borrows c and data, so both must live until the call returns.
int Exec(const DriveParams& p, const Cdb& c, ScsiDir dir, uint8_t* data, uint32_t len, uint32_t* moved = nullptr) {
  ScsiRequest r;
  r.cdb = c.b;
  r.cdblen = c.len;
  r.dir = dir;
  r.data = data;
  r.datalen = len;
  r.senselen = 14;
  int status = PassExecute(p.nAdapter, p.nTarget, p.nLun, r);
  if (moved != nullptr) *moved = r.transferred;
  return status;
}

// A command without data goes out with the direction "out".
int ExecNoData(const DriveParams& p, const Cdb& c) { return Exec(p, c, ScsiDir::kOut, nullptr, 0); }

// The order must match the pointer table in DriveField, since both are indexed by the same k. The
// spelling is the key in the ini file: changing it orphans saved values.
const char* const kDriveKeys[17] = {"nOffsetStart", "nOffsetEnd", "nSpeed", "nSpinUpTime",
                                    "bSwapLefRightChannel", "nNumReadSectors", "nAspiTimeOut",
                                    "bLockDuringRead", "DriveType", "ReadMethod", "SetSpeed",
                                    "EnableMode", "nDensity", "Endian", "bAtapi", "bAspiPosting",
                                    "nRippingMode"};

// k must be 0..16. Adapter, target and logical unit are left out because each scan determines
// them.
int32_t* DriveField(DriveParams& p, int k) {
  int32_t* f[17] = {&p.nOffsetStart, &p.nOffsetEnd, &p.nSpeed, &p.nSpinUpTime,
                    &p.bSwapLefRightChannel, &p.nNumReadSectors, &p.nAspiTimeOut,
                    &p.bLockDuringRead, &p.DriveType, &p.ReadMethod, &p.SetSpeed,
                    &p.EnableMode, &p.nDensity, &p.Endian, &p.bAtapi, &p.bAspiPosting,
                    &p.nRippingMode};
  return f[k];
}

// The secure-reading keys are written only where they differ from the defaults or the
// file has them already: a file of a drive read as before stays as it was.
constexpr const char* kSecureKey = "bSecureRead";
constexpr const char* kRereadsKey = "nSecureRereads";

void ApplySection(const Profile& ini, const std::string& section, DriveParams& p) {
  for (int k = 0; k < 17; ++k) {
    int32_t* f = DriveField(p, k);
    *f = ini.GetInt(section, kDriveKeys[k], *f);
  }
  p.bSecureRead = ini.GetInt(section, kSecureKey, p.bSecureRead) != 0 ? 1 : 0;
  p.nSecureRereads = std::clamp(ini.GetInt(section, kRereadsKey, p.nSecureRereads), 0, kMaxSecureRereads);
}

// Loading and saving both go through here, so a drive finds its section again: "AB  CD-52" becomes
// "AB__CD-52".
std::string SectionName(const char* drivename) {
  std::string s = drivename;
  std::replace(s.begin(), s.end(), ' ', '_');
  return s;
}

void LoadSettings(Engine& e) {
  Profile ini;
  if (!e.inipath.empty()) ini.Load(e.inipath);
  for (DriveRec& d : e.drives) ApplySection(ini, SectionName(d.p.DriveName), d.p);
  int32_t active = ini.GetInt("CD-ROM", "nActive", e.selected);
  if (!e.drives.empty()) active = std::clamp(active, 0, static_cast<int32_t>(e.drives.size()) - 1);
  e.selected = static_cast<uint8_t>(active);
  e.transport = ini.GetInt("CD-ROM", "nTransportLayer", e.transport);
}

void Scan(Engine& e) {
  int adapters = 0;
  if (PassSupportInfo(&adapters) != 1) return;
  e.adapters = adapters & 0xFF;
  Profile ini;
  if (!e.inipath.empty()) ini.Load(e.inipath);
  for (int ha = 0; ha < e.adapters; ++ha)
    for (int t = 0; t < 12; ++t)
      for (int l = 0; l < 8; ++l) {
        int type = 0;
        if (PassDeviceType(ha, t, l, &type) != 1 || (type != 5 && type != 4)) continue;
        DriveRec d;
        d.p = DefaultDriveParams();
        d.p.nAdapter = static_cast<uint8_t>(ha);
        d.p.nTarget = static_cast<uint8_t>(t);
        d.p.nLun = static_cast<uint8_t>(l);
        uint8_t inq[36]{};
        if (Exec(d.p, CdbInquiry(l), ScsiDir::kIn, inq, sizeof inq) != 1) continue;
        char name[25] = {};
        std::memcpy(name, inq + 8, 24);
        for (char& c : name)
          if (c == '\0' && &c != name + 24) c = ' ';
        int same = 0;
        for (const DriveRec& o : e.drives)
          if (std::strstr(o.p.DriveName, name) != nullptr) ++same;
        if (same > 0)
          std::snprintf(d.p.DriveName, sizeof d.p.DriveName, "%s(%d)", name, same);
        else
          std::snprintf(d.p.DriveName, sizeof d.p.DriveName, "%s", name);
        ApplySection(ini, "CDROM_DEFAULTS", d.p);
        e.drives.push_back(d);
      }
}

// Sets the read speed as p.SetSpeed says; speed <= 0 sends nothing.
void SetSpeedCmd(const DriveParams& p, int speed) {
  if (speed <= 0) return;
  // Other SetSpeed values send nothing here; BlockLengthSwitch passes the mode and the speed on
  // with its own command.
  if (p.SetSpeed == 1) {
    ExecNoData(p, CdbSetCdSpeed(p.nLun, speed));
  } else if (p.SetSpeed == 2) {
    uint8_t data[8];
    Cdb c = CdbModeSelectSpeedPage(speed, data);
    Exec(p, c, ScsiDir::kOut, data, sizeof data);
  }
}

// Called with 2352 when a range opens and 2048 when it closes. The drive's answer is not examined,
// so a refusal does not stop the caller.
void BlockLengthSwitch(const DriveParams& p, int blocklen) {
  if (p.EnableMode == 0) return;
  const int density = blocklen == 2048 ? 0x81 : p.nDensity;
  ModeSelectBlock m = BuildBlockLengthSwitch(p.bAtapi != 0, p.nLun, density, blocklen, p.SetSpeed, p.nSpeed);
  Exec(p, m.cdb, ScsiDir::kOut, m.data, static_cast<uint32_t>(m.datalen));
}

void Lock(const DriveParams& p, bool lock) {
  if (p.bLockDuringRead != 0) ExecNoData(p, CdbPreventAllow(p.nLun, lock));
}

// The read command of p for n sectors at lba; false (logged once per run) for a read
// method beyond the table.
bool ReadCommand(const DriveParams& p, int32_t lba, int32_t n, Cdb* c) {
  if (CdbRead(p.ReadMethod, p.nLun, lba, n, c)) return true;
  if (!g_badmethodlogged.exchange(true)) svLog("CR_RipChunk bad ReadMethod %d '%s'", p.ReadMethod, p.DriveName);
  return false;
}

// Puts the samples of the first n sectors of the reader's buffer in the order p says.
void ArrangeSamples(const DriveParams& p, int32_t n) {
  std::vector<uint8_t>& buf = g_engine->buf;
  const size_t bytes = std::min(buf.size(), static_cast<size_t>(n) * kCdSectorBytes);
  if (p.Endian == 0)
    for (size_t k = 0; k + 1 < bytes; k += 2) std::swap(buf[k], buf[k + 1]);
  if (p.bSwapLefRightChannel != 0)
    for (size_t k = 0; k + 3 < bytes; k += 4) {
      std::swap(buf[k], buf[k + 2]);
      std::swap(buf[k + 1], buf[k + 3]);
    }
}

// Reads n sectors at lba into the reader's buffer; true when the drive delivered them.
bool ReadSectors(const DriveParams& p, int32_t lba, int32_t n) {
  std::vector<uint8_t>& buf = g_engine->buf;
  std::fill(buf.begin(), buf.end(), 0);
  Cdb c;
  if (!ReadCommand(p, lba, n, &c)) return false;
  if (Exec(p, c, ScsiDir::kIn, buf.data(), static_cast<uint32_t>(buf.size())) != 1) return false;
  ArrangeSamples(p, n);
  return true;
}

// One read of n sectors at lba for the secure reading: their bytes into audio and per
// sector into bad 1 when the read failed or its C2 pointers mark an error in the sector.
// A READ CD form asks for the C2 pointers, until the drive shows that it does not give
// them: the first such read it refuses while the same read without them succeeds.
void ReadCopy(DriveRec& d, int32_t lba, int32_t n, std::vector<uint8_t>& audio, std::vector<uint8_t>& bad) {
  const DriveParams& p = d.p;
  const size_t bytes = static_cast<size_t>(n) * kCdSectorBytes;
  audio.assign(bytes, 0);
  bad.assign(static_cast<size_t>(n), 1);
  Cdb c;
  if (!ReadCommand(p, lba, n, &c)) return;
  if (c.b[0] == 0xBE && d.c2 != 0) {
    Cdb withc2 = c;
    withc2.b[9] |= 0x02;
    std::vector<uint8_t>& raw = g_engine->raw;
    const size_t stride = kCdSectorBytes + kCdC2Bytes;
    raw.assign(static_cast<size_t>(n) * stride, 0);
    if (Exec(p, withc2, ScsiDir::kIn, raw.data(), static_cast<uint32_t>(raw.size())) == 1) {
      d.c2 = 1;
      for (size_t s = 0; s < static_cast<size_t>(n); ++s) {
        const uint8_t* from = raw.data() + s * stride;
        std::memcpy(audio.data() + s * kCdSectorBytes, from, kCdSectorBytes);
        bad[s] = std::any_of(from + kCdSectorBytes, from + stride, [](uint8_t b) { return b != 0; }) ? 1 : 0;
      }
      return;
    }
    if (d.c2 == 1) return;
  }
  if (Exec(p, c, ScsiDir::kIn, audio.data(), static_cast<uint32_t>(bytes)) != 1) return;
  if (c.b[0] == 0xBE) d.c2 = 0;
  std::fill(bad.begin(), bad.end(), 0);
}

// One sector read far from lba (the other half of the disc), its answer dropped: the
// drive's cache then no longer holds the sectors at lba, and the next read of them
// comes from the disc.
void ReadFarAway(const DriveRec& d, int32_t lba) {
  const int32_t leadout = d.tocn > 0 ? d.toc[d.tocn - 1].lba : 0;
  Cdb c;
  if (leadout < 2 || !ReadCommand(d.p, lba < leadout / 2 ? leadout - 1 : 0, 1, &c)) return;
  uint8_t sector[kCdSectorBytes];
  Exec(d.p, c, ScsiDir::kIn, sector, sizeof sector);
}

// Reads n sectors at lba securely into the reader's buffer (bSecureRead of DriveParams)
// and notes what it found in the engine's check.
void ReadSecurely(DriveRec& d, int32_t lba, int32_t n) {
  if (n <= 0) return;
  Engine& e = *g_engine;
  CrChunkCheck& check = e.check;
  check.secure = true;
  check.rereads = 0;
  const int reads = 2 + std::clamp(d.p.nSecureRereads, 0, kMaxSecureRereads);
  if (e.copies.size() < static_cast<size_t>(reads)) {
    e.copies.resize(static_cast<size_t>(reads));
    e.bad.resize(static_cast<size_t>(reads));
  }
  // Per sector the read two reads agreed on, -1 while none did.
  std::vector<int> agreed(static_cast<size_t>(n), -1);
  int32_t open = n;
  int made = 0;  // reads made
  for (int k = 0; k < reads && open > 0; ++k) {
    if (k > 0) ReadFarAway(d, lba);
    if (k >= 2) ++check.rereads;
    made = k + 1;
    ReadCopy(d, lba, n, e.copies[static_cast<size_t>(k)], e.bad[static_cast<size_t>(k)]);
    const uint8_t* now = e.copies[static_cast<size_t>(k)].data();
    for (size_t s = 0; s < static_cast<size_t>(n); ++s) {
      if (agreed[s] >= 0 || e.bad[static_cast<size_t>(k)][s] != 0) continue;
      const size_t at = s * kCdSectorBytes;
      for (int j = 0; j < k; ++j)
        if (e.bad[static_cast<size_t>(j)][s] == 0 &&
            std::memcmp(now + at, e.copies[static_cast<size_t>(j)].data() + at, kCdSectorBytes) == 0) {
          agreed[s] = k;
          --open;
          break;
        }
    }
  }
  check.unsure.assign(static_cast<size_t>(n), 0);
  for (size_t s = 0; s < static_cast<size_t>(n); ++s) {
    check.unsure[s] = agreed[s] < 0 ? 1 : 0;
    const auto& from = e.copies[static_cast<size_t>(agreed[s] >= 0 ? agreed[s] : made - 1)];
    std::memcpy(e.buf.data() + s * kCdSectorBytes, from.data() + s * kCdSectorBytes, kCdSectorBytes);
  }
  ArrangeSamples(d.p, n);
}

// The CD-Text of the disc in the drive of p: nothing when the drive refuses the question
// or answers no packs (most discs carry none). Packs with a wrong CRC are logged, once
// per read (the engine reads the text once per disc).
CdText ReadCdText(const DriveParams& p) {
  CdText text;
  uint8_t head[4]{};
  uint32_t moved = 0;
  if (Exec(p, CdbReadCdText(p.nLun, sizeof head), ScsiDir::kIn, head, sizeof head, &moved) != 1 || moved < sizeof head)
    return text;
  // The data length counts the bytes after its own two.
  const uint32_t length = std::min<uint32_t>((static_cast<uint32_t>(head[0]) << 8 | head[1]) + 2, 0xFFFF);
  if (length < 4 + kCdTextPackBytes) return text;
  std::vector<uint8_t> answer(length, 0);
  if (Exec(p, CdbReadCdText(p.nLun, static_cast<uint16_t>(length)), ScsiDir::kIn, answer.data(), length, &moved) != 1)
    return text;
  int bad = 0;
  ParseCdText(std::span<const uint8_t>(answer.data(), std::min(moved, length)), &text, &bad);
  if (bad > 0) svLog("CR_ReadToc CD-Text %d bad packs skipped '%s'", bad, p.DriveName);
  return text;
}

// The first track of the last session of the disc in the drive of p, asked for only
// when toc has a data track right after an audio track: the layout of an enhanced CD,
// whose audio tracks end at their own session's end. 0 otherwise, or when the drive
// refuses the question.
int LastSessionTrack(const DriveParams& p, const TocEntry* toc, int32_t n) {
  bool enhanced = false;
  for (int32_t i = 0; i + 2 < n; ++i) enhanced = enhanced || (!TocIsData(toc[i]) && TocIsData(toc[i + 1]));
  if (!enhanced) return 0;
  uint8_t answer[12]{};
  uint32_t moved = 0;
  if (Exec(p, CdbReadSessionInfo(p.nLun), ScsiDir::kIn, answer, sizeof answer, &moved) != 1) return 0;
  return ParseLastSessionTrack(std::span<const uint8_t>(answer, std::min<uint32_t>(moved, sizeof answer)));
}

// Forgets the CD-Text of d: its disc may have changed.
void ForgetText(DriveRec& d) {
  std::lock_guard lock(g_tocmutex);
  d.text = CdText{};
  d.textread = false;
}

}  // namespace

DriveParams DefaultDriveParams() {
  DriveParams p{};
  std::snprintf(p.DriveName, sizeof p.DriveName, "DONTKNOW");
  p.nNumReadSectors = 26;
  p.SetSpeed = 1;
  p.Endian = 1;
  p.bAtapi = 1;
  p.nAspiTimeOut = 3000;
  p.bLockDuringRead = 1;
  p.nSecureRereads = kDefaultSecureRereads;
  return p;
}

// Type 19 leaves the record alone. Other types first reset five fields, but not ReadMethod, so a
// type that assigns none, such as 16 or 17, keeps the method it had.
void ApplyDriveTypePreset(DriveParams& p) {
  const int t = p.DriveType;
  if (t == 19) return;
  p.SetSpeed = 0;
  p.Endian = 1;
  p.nDensity = 0;
  p.EnableMode = 0;
  p.bAtapi = 0;
  if (t == 0) {
    p.ReadMethod = 0;
    p.SetSpeed = 1;
    p.bAtapi = 1;
  } else if (t == 1 || t == 3 || t == 5) {
    p.ReadMethod = 1;
    p.nDensity = 130;
    p.EnableMode = 1;
  } else if (t == 2) {
    p.ReadMethod = 1;
    p.SetSpeed = 4;
    p.nDensity = 130;
    p.EnableMode = 1;
  } else if (t == 4) {
    p.ReadMethod = 2;
    p.SetSpeed = 6;
  } else if ((t >= 6 && t <= 13) || t == 18) {
    p.ReadMethod = 1;
    p.SetSpeed = 5;
    p.EnableMode = 1;
    p.Endian = 0;
  } else if (t == 14 || t == 15) {
    p.ReadMethod = 3;
    p.SetSpeed = 2;
  } else if (t == 16) {
    p.SetSpeed = 3;
    p.EnableMode = 1;
  }
  // 17 and above 19: only the reset above.
}

namespace {

// Puts e in place of the engine (nullptr: none); the one it replaces is returned, to be
// ended outside the lock.
std::unique_ptr<Engine> Install(std::unique_ptr<Engine> e) {
  std::lock_guard lock(g_tocmutex);
  g_engine.swap(e);
  return e;
}

}  // namespace

int CR_Shutdown() {
  PassStop();
  Install(nullptr);
  return 0;
}

int CR_Init(const char* inipath) {
  CR_Shutdown();
  // The engine is built aside and put in place whole, however far its start got.
  auto e = std::make_unique<Engine>();
  e->inipath = inipath != nullptr ? inipath : "";
  LoadSettings(*e);
  // The host-adapter library of other systems does not exist here: only the
  // pass-through layer can start.
  int result = 0;
  if (e->transport != 1) {
    result = kCrAspiNotFound;
  } else if (const int started = PassStart(); started != 0) {
    result = started;
  } else {
    Scan(*e);
    if (e->drives.empty()) {
      result = kCrNoDrive;
    } else {
      e->initialised = true;
      e->selected = 0;
      LoadSettings(*e);
      ApplyDriveTypePreset(e->drives[e->selected].p);
    }
  }
  Install(std::move(e));
  return result;
}

int CR_DriveCount() { return Ready() ? static_cast<int>(g_engine->drives.size()) : 0; }

// Only the low 8 bits are kept, so -1 selects 255. An index beyond the list makes Selected()
// return null.
void CR_SelectDrive(int index) {
  if (Ready()) g_engine->selected = static_cast<uint8_t>(index & 0xFF);
}

int CR_GetDriveParams(DriveParams* p) {
  if (p == nullptr) return 1;
  std::memset(p, 0, sizeof *p);
  DriveRec* d = Selected();
  if (d == nullptr) return 1;
  *p = d->p;
  return 0;
}

// The name is kept because it identifies the ini section. The SCSI address is taken from *p, so
// start from a record filled by CR_GetDriveParams. Leave nNumReadSectors alone while a range is
// open: the read buffer was sized from it.
int CR_SetCDROMParameters(const DriveParams* p) {
  DriveRec* d = Selected();
  if (d == nullptr || p == nullptr) return 1;
  char name[sizeof d->p.DriveName];
  std::memcpy(name, d->p.DriveName, sizeof name);
  d->p = *p;
  std::memcpy(d->p.DriveName, name, sizeof name);
  if (d->p.DriveType != 19) ApplyDriveTypePreset(d->p);
  return 0;
}

int CR_ReadToc() {
  DriveRec* d = Selected();
  if (d == nullptr) return 0;
  std::vector<uint8_t> answer(kTocAnswerBytes, 0);
  uint32_t moved = 0;
  TocEntry toc[kCdMaxTocEntries];
  int32_t n = 0;
  if (Exec(d->p, CdbReadToc(d->p.nLun), ScsiDir::kIn, answer.data(), kTocAnswerBytes, &moved) == 1)
    n = std::clamp(ParseTocAnswer(std::span<const uint8_t>(answer.data(), std::min<uint32_t>(moved, kTocAnswerBytes)), toc), 0,
                   static_cast<int32_t>(kCdMaxTocEntries));
  // The same TOC is the same disc: its text and sessions are asked for once. (Every
  // writer of the record holds the drive lock, as this caller does: it reads it without
  // g_tocmutex.)
  const bool samedisc = d->textread && n > 0 && n == d->tocn && std::equal(toc, toc + n, d->toc);
  CdText text = n > 0 && !samedisc ? ReadCdText(d->p) : CdText{};
  const int lastsessiontrack = samedisc ? d->lastsessiontrack : LastSessionTrack(d->p, toc, n);
  std::lock_guard lock(g_tocmutex);
  std::copy(toc, toc + n, d->toc);
  d->tocn = n;
  d->lastsessiontrack = lastsessiontrack;
  if (!samedisc) {
    d->text = std::move(text);
    d->textread = n > 0;
  }
  return 0;
}

int CR_TrackCount() {
  DriveRec* d = Selected();
  std::lock_guard lock(g_tocmutex);
  return d == nullptr || d->tocn < 1 ? 0 : d->tocn - 1;
}

// A result of 0 may also be the real start sector of an entry.
int32_t CR_TocEntry(int i, uint8_t* track, uint8_t* adrcontrol) {
  DriveRec* d = Selected();
  std::lock_guard lock(g_tocmutex);
  if (d == nullptr || i < 0 || i >= d->tocn) return 0;
  if (track != nullptr) *track = d->toc[i].track;
  if (adrcontrol != nullptr) *adrcontrol = d->toc[i].adrcontrol;
  return d->toc[i].lba;
}

int CR_UnitReady() {
  DriveRec* d = Selected();
  if (d == nullptr) return 1;
  Cdb c = CdbTestUnitReady();
  const int status = Exec(d->p, c, ScsiDir::kNone, nullptr, 0);
  if (status != 1 && d->textread) ForgetText(*d);
  return status;
}

int CR_OpenRipper(int32_t* chunkbytes, int32_t first, int32_t last) {
  DriveRec* d = Selected();
  if (d == nullptr || d->p.nRippingMode != 0) return 1;
  const DriveParams& p = d->p;
  // Keeps the chunk size within int32: at most 913045 sectors of 2352 bytes.
  if (p.nNumReadSectors < 1 || p.nNumReadSectors > kMaxReadSectors) {
    svLog("CR_OpenRipper bad nNumReadSectors %d '%s'", p.nNumReadSectors, p.DriveName);
    return 1;
  }
  Engine& e = *g_engine;
  e.buf.resize(static_cast<size_t>(p.nNumReadSectors) * kCdSectorBytes);
  const int64_t start = std::max<int64_t>(0, static_cast<int64_t>(first) + p.nOffsetStart);
  // last is inclusive and a range has at least 10 sectors before nOffsetEnd is added: 1000 to 1004
  // gives an end of 1010.
  const int64_t end = std::max<int64_t>(static_cast<int64_t>(last) + 1, static_cast<int64_t>(first) + 10) + p.nOffsetEnd;
  e.start = static_cast<int32_t>(std::min<int64_t>(start, INT32_MAX));
  e.end = static_cast<int32_t>(std::clamp<int64_t>(end, INT32_MIN, INT32_MAX));
  BlockLengthSwitch(p, kCdSectorBytes);
  Lock(p, true);
  e.sectorsleft = static_cast<int32_t>(std::clamp<int64_t>(end - start, INT32_MIN, INT32_MAX));
  // Zero or negative when the offsets leave nothing to read; CR_RipChunk then answers 4.
  e.bytesleft = (end - start) * kCdSectorBytes;
  e.firstchunk = true;
  e.open = true;
  if (chunkbytes != nullptr) *chunkbytes = p.nNumReadSectors * kCdSectorBytes;
  return 0;
}

int CR_RipChunk(uint8_t* buffer, int32_t* bytes) {
  if (bytes != nullptr) *bytes = 0;
  DriveRec* d = Selected();
  if (d == nullptr || d->p.nRippingMode != 0 || bytes == nullptr || buffer == nullptr || !g_engine->open) return 1;
  const DriveParams& p = d->p;
  Engine& e = *g_engine;
  if (e.firstchunk) {
    e.current = e.start;
    SetSpeedCmd(p, p.nSpeed);
    const uint32_t from = svMilliClock();
    const int64_t spinms = static_cast<int64_t>(std::max(0, p.nSpinUpTime)) * 1000;
    while (static_cast<int64_t>(svMilliClock() - from) < spinms) ReadSectors(p, e.start, 1);
  }
  if (e.bytesleft <= 0) return 4;
  const int32_t n = std::min(e.sectorsleft, p.nNumReadSectors);
  e.check.secure = false;
  e.check.rereads = 0;
  e.check.unsure.clear();
  if (p.bSecureRead != 0) {
    ReadSecurely(*d, e.current, n);
  } else if (!ReadSectors(p, e.current, n)) {
    // Move the head away and back at single speed, then take what the second read gives.
    const bool secondhalf = (static_cast<int64_t>(e.start) + e.end) / 2 < e.current;
    const int32_t reseek = secondhalf ? std::max(e.start, e.end - p.nNumReadSectors - 10) : e.start;
    ReadSectors(p, reseek, p.nNumReadSectors);
    SetSpeedCmd(p, 1);
    ReadSectors(p, e.current, n);
  }
  e.firstchunk = false;
  const int64_t deliver = std::min<int64_t>(static_cast<int64_t>(n) * kCdSectorBytes, e.bytesleft);
  std::memcpy(buffer, e.buf.data(), static_cast<size_t>(deliver));
  e.current += n;
  e.sectorsleft -= n;
  e.bytesleft -= deliver;
  *bytes = static_cast<int32_t>(deliver);
  return 0;
}

int CR_CloseReader() {
  DriveRec* d = Selected();
  if (d == nullptr) return 1;
  // Closing twice is harmless; the drive commands go out only for an open range.
  if (!g_engine->open) return 0;
  g_engine->open = false;
  BlockLengthSwitch(d->p, 2048);
  Lock(d->p, false);
  return 0;
}

const CrChunkCheck& CR_LastChunkCheck() {
  static const CrChunkCheck kNone;
  return g_engine != nullptr ? g_engine->check : kNone;
}

int CR_EjectCD(int eject) {
  DriveRec* d = Selected();
  if (d == nullptr) return 1;
  // A locked tray would refuse to open, so the lock is lifted first.
  Lock(d->p, false);
  return ExecNoData(d->p, CdbStartStop(d->p.nLun, eject != 0));
}

int CR_GetTransport() { return g_engine != nullptr ? g_engine->transport : 0; }

void CR_SetTransport(int layer) {
  if (g_engine != nullptr) g_engine->transport = layer;
}

int CR_SaveSettings() {
  if (g_engine == nullptr) return 1;
  if (g_engine->inipath.empty()) return 1;  // no settings folder known yet
  Profile ini;
  ini.Load(g_engine->inipath);
  for (DriveRec& d : g_engine->drives) {
    const std::string section = SectionName(d.p.DriveName);
    for (int k = 0; k < 17; ++k) ini.SetInt(section, kDriveKeys[k], *DriveField(d.p, k));
    if (d.p.bSecureRead != 0 || !ini.Get(section, kSecureKey).empty()) ini.SetInt(section, kSecureKey, d.p.bSecureRead);
    if (d.p.nSecureRereads != kDefaultSecureRereads || !ini.Get(section, kRereadsKey).empty())
      ini.SetInt(section, kRereadsKey, d.p.nSecureRereads);
  }
  ini.SetInt("CD-ROM", "nActive", g_engine->selected);
  ini.SetInt("CD-ROM", "nTransportLayer", g_engine->transport);
  return ini.Save(g_engine->inipath);
}

int CR_DriveTrackCount(int index) {
  std::lock_guard lock(g_tocmutex);
  if (!Ready() || index < 0 || index >= static_cast<int>(g_engine->drives.size())) return 0;
  const int n = g_engine->drives[static_cast<size_t>(index)].tocn;
  return n < 1 ? 0 : n - 1;
}

int32_t CR_DriveTocEntry(int index, int i) {
  std::lock_guard lock(g_tocmutex);
  if (!Ready() || index < 0 || index >= static_cast<int>(g_engine->drives.size())) return 0;
  const DriveRec& d = g_engine->drives[static_cast<size_t>(index)];
  return i >= 0 && i < d.tocn ? d.toc[i].lba : 0;
}

bool CR_DriveTrackBounds(int index, int track, int32_t* start, int32_t* end) {
  std::lock_guard lock(g_tocmutex);
  if (!Ready() || index < 0 || index >= static_cast<int>(g_engine->drives.size())) return false;
  const DriveRec& d = g_engine->drives[static_cast<size_t>(index)];
  return TocTrackSpan(std::span<const TocEntry>(d.toc, static_cast<size_t>(std::max(0, d.tocn))), track,
                      d.lastsessiontrack, start, end);
}

const char* CR_DriveName(int index) {
  std::lock_guard lock(g_tocmutex);
  if (g_engine == nullptr || index < 0 || index >= static_cast<int>(g_engine->drives.size())) return "";
  return g_engine->drives[static_cast<size_t>(index)].p.DriveName;
}

bool CR_DriveText(int index, CdText* out) {
  std::lock_guard lock(g_tocmutex);
  if (!Ready() || index < 0 || index >= static_cast<int>(g_engine->drives.size())) {
    *out = CdText{};
    return false;
  }
  *out = g_engine->drives[static_cast<size_t>(index)].text;
  return !out->Empty();
}

bool CR_DriveTrackIsData(int index, int track) {
  std::lock_guard lock(g_tocmutex);
  if (!Ready() || index < 0 || index >= static_cast<int>(g_engine->drives.size())) return false;
  const DriveRec& d = g_engine->drives[static_cast<size_t>(index)];
  const TocEntry* end = d.toc + std::max(0, d.tocn - 1);
  const TocEntry* e = std::find_if(d.toc, end, [track](const TocEntry& t) { return t.track == track; });
  return e != end && TocIsData(*e);
}

int CR_DriveAudioTrackCount(int index) {
  std::lock_guard lock(g_tocmutex);
  if (!Ready() || index < 0 || index >= static_cast<int>(g_engine->drives.size())) return 0;
  const DriveRec& d = g_engine->drives[static_cast<size_t>(index)];
  // The last entry is the lead-out; control bit 2 marks a data track.
  return static_cast<int>(std::count_if(d.toc, d.toc + std::max(0, d.tocn - 1),
                                        [](const TocEntry& e) { return !TocIsData(e); }));
}
