/*
 * Answers SCSI commands from memory as a set of CD drives would, with computed audio data, so that
 * a reader's output can be checked byte for byte. SimLoadDescription fills the transport's drive
 * list from a text file; a handle is simply an index into that list. Execute first plays out the
 * planned failures of the drive, then picks the answer by opcode and leaves reads, the TOC, the
 * sessions and CD-Text to helpers. The helpers fill r.data and r.transferred, or fail through
 * Sense with a key and code. The tray, the lock and the read counts live in the SimDrive and carry
 * over from one command to the next.
 */
#include "cd/sim_drive.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cd/cd_commands.h"
#include "cd/cd_text.h"
#include "platform/log.h"

// The value is the running number of the sample on the disc, 1176 per sector, cut to 16 bits. That
// alone repeats every 8192 sectors, since 8192 * 1176 is a multiple of 65536, so lba / 8192 is
// mixed into the high byte. Sample 0 of sector 0 is 0x0000, that of sector 8192 is 0x0100.
uint16_t SimSample(int32_t lba, int32_t i) {
  const auto u = static_cast<uint32_t>(lba);
  return static_cast<uint16_t>((u * 1176u + static_cast<uint32_t>(i)) ^ ((u >> 13) << 8));
}

// Samples lie low byte first, the same order Read writes: byte 0 is the low half of sample 0, byte
// 1 its high half.
uint8_t SimSectorByte(int32_t lba, int32_t b) {
  const uint16_t s = SimSample(lba, b / 2);
  return static_cast<uint8_t>((b & 1) != 0 ? s >> 8 : s & 0xFF);
}

namespace {

// Builds fixed-format sense (0x70): key in byte 2, additional code in byte 12, and 10 in byte 7
// for the bytes that follow it, 18 in all. The whole array is cleared first, so nothing of an
// earlier command stays behind.
void Sense(ScsiRequest& r, uint8_t key, uint8_t asc) {
  std::memset(r.sense, 0, sizeof r.sense);
  r.sense[0] = 0x70;
  r.sense[2] = key;
  r.sense[7] = 10;
  r.sense[12] = asc;
}

// Reads n bytes, high byte first; n may be at most 4, or the first bytes are shifted out. 00 01 02
// gives 258.
uint32_t Be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

void PutBe32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (24 - 8 * i));
}

// INQUIRY text fields have a fixed width and no terminating zero: a short string is filled up with
// blanks, a long one cut at n.
void Padded(uint8_t* to, const std::string& s, size_t n) {
  std::memset(to, ' ', n);
  std::memcpy(to, s.data(), std::min(n, s.size()));
}

// Appends one CD-Text pack with its CRC.
void AddPack(std::vector<uint8_t>& packs, uint8_t type, int track, int before, const uint8_t* text) {
  uint8_t p[kCdTextPackBytes]{};
  p[0] = type;
  p[1] = static_cast<uint8_t>(track);
  // The sequence number is the pack's position: with 36 bytes already in the list this is pack 2.
  // All types must therefore go into one list, in their final order.
  p[2] = static_cast<uint8_t>(packs.size() / kCdTextPackBytes);
  // The count has four bits, 15 standing for 15 or more. The upper bits stay 0, which means block
  // 0 and single-byte characters.
  p[3] = static_cast<uint8_t>(std::min(before, 15));
  std::memcpy(p + 4, text, 12);
  // The CRC covers bytes 0-15, so it can only be taken once they are all set.
  const uint16_t crc = CdTextCrc(std::span<const uint8_t>(p, 16));
  p[16] = static_cast<uint8_t>(crc >> 8);
  p[17] = static_cast<uint8_t>(crc & 0xFF);
  packs.insert(packs.end(), p, p + kCdTextPackBytes);
}

// A block holds at most 256 packs: the text packs leave room for the size information.
constexpr size_t kMaxTextPacks = 253;

// Cuts the stream of one pack type into packs; trackof and before give, for each byte,
// its string's track and the characters of that string before it. Packs beyond the
// block's room are left out.
void AddPacks(std::vector<uint8_t>& packs, uint8_t type, const std::string& stream,
              const std::vector<int>& trackof, const std::vector<int>& before) {
  // A pack's header describes its first byte, hence the look-up at k. With "ABCDE" for track 0 and
  // "FGHIJKLMNO" for track 1, the second pack starts at byte 12, the "L": track 1 with 6
  // characters before it. The last pack is filled up with zeros.
  for (size_t k = 0; k < stream.size() && packs.size() < kMaxTextPacks * kCdTextPackBytes; k += 12) {
    uint8_t text[12]{};
    std::memcpy(text, stream.data() + k, std::min<size_t>(12, stream.size() - k));
    AddPack(packs, type, trackof[k], before[k], text);
  }
}

}  // namespace

// Builds the whole block in the order text types, genre, size information; the last part counts
// the others and so must come at the end.
std::vector<uint8_t> SimCdTextPacks(const std::vector<SimCdText>& texts, int lasttrack) {
  std::vector<uint8_t> packs;
  int counts[16] = {};
  const auto counted = [&](uint8_t type, size_t before) {
    counts[type - 0x80] += static_cast<int>((packs.size() - before) / kCdTextPackBytes);
  };
  for (uint8_t type = 0x80; type <= 0x85; ++type) {
    // One string per track from 0 to lasttrack; of two entries for the same type and track the
    // later one wins.
    std::vector<std::string> of(static_cast<size_t>(lasttrack) + 1);
    bool any = false;
    for (const SimCdText& t : texts)
      if (t.type == type && t.track >= 0 && t.track <= lasttrack) {
        of[static_cast<size_t>(t.track)] = t.text;
        any = true;
      }
    // A type without any text gets no packs. If just one track has text, the others still get an
    // empty string, because the reader finds a string's track by counting the zero bytes.
    if (!any) continue;
    std::string stream;
    std::vector<int> trackof, before;
    for (int t = 0; t <= lasttrack; ++t) {
      const std::string& own = of[static_cast<size_t>(t)];
      // A single tab stands for the string of the track before. It is used from track 2 on, so
      // track 1 is never tied to the album's text. Three tracks named "X" become "X", tab, tab:
      // the comparison uses the given strings, not the shortened ones.
      const std::string text = t >= 2 && !own.empty() && own == of[static_cast<size_t>(t) - 1] ? "\t" : own;
      // The loop runs one step past the text to add the closing zero, which counts as part of the
      // same track's string.
      for (size_t i = 0; i <= text.size(); ++i) {
        stream.push_back(i < text.size() ? text[i] : '\0');
        trackof.push_back(t);
        before.push_back(static_cast<int>(i));
      }
    }
    const size_t at = packs.size();
    AddPacks(packs, type, stream, trackof, before);
    counted(type, at);
  }
  for (const SimCdText& t : texts) {
    if (t.type != 0x87) continue;
    // The two bytes of the genre code, high byte first, lead the stream, and the text follows
    // directly. Only the first genre entry is used, as the loop ends after it.
    std::string stream{static_cast<char>(t.genrecode >> 8), static_cast<char>(t.genrecode & 0xFF)};
    stream += t.text;
    stream.push_back('\0');
    std::vector<int> before(stream.size());
    for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<int>(i);
    const size_t at = packs.size();
    AddPacks(packs, 0x87, stream, std::vector<int>(stream.size(), 0), before);
    counted(0x87, at);
    break;
  }
  // Size information: the character code (ISO-8859-1), the first and last track, the
  // packs of each type, the last sequence number of each block, the language of each.
  counts[0x0F] = 3;
  // 36 bytes make up the three packs of 12. The type counts start at byte 4 and include these
  // three packs themselves, entered in counts just above.
  uint8_t info[36]{};
  info[1] = 1;
  info[2] = static_cast<uint8_t>(lasttrack);
  for (int i = 0; i < 16; ++i) info[4 + i] = static_cast<uint8_t>(counts[i]);
  // The last sequence number of the block: 5 packs so far are 0..4, the three size packs become
  // 5..7, so 5 + 2 = 7. With the limit of 253 text packs it is 255, which still fits the byte.
  info[20] = static_cast<uint8_t>(packs.size() / kCdTextPackBytes + 2);
  info[28] = 0x09;  // English
  // The track byte of a size pack holds its place, 0 to 2, among the three.
  for (int i = 0; i < 3; ++i) AddPack(packs, 0x8F, i, 0, info + 12 * i);
  return packs;
}

// Also the range check for the handles: Open, Address and Execute index the list only after it
// returned true.
bool SimTransport::DeviceExists(int n) {
  return n >= 0 && n < static_cast<int>(drives.size()) && drives[static_cast<size_t>(n)].exists;
}

// The handle is the device number, so opening a drive twice gives the same handle and Close has
// nothing to release.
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
  // A negative port means that the handle serves as the port, which gives such drives different
  // addresses.
  if (addr->port < 0) addr->port = handle;
  return 0;
}

void SimTransport::Close(int /*handle*/) {}

// Lists the first command byte of the logged commands in order; a negative drive selects those of
// all drives. With keeplog off nothing is added to the log.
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
  // Counts down: a value of 2 makes the next two commands fail. These are neither counted nor
  // logged, while one answered with a unit attention below is both.
  if (d.invalidhandle > 0) {
    --d.invalidhandle;
    return kScsiInvalidHandle;
  }
  ++commands;
  if (keeplog) {
    SimCommand c{handle, std::vector<uint8_t>(r.cdb, r.cdb + r.cdblen), {}};
    // The data is copied because the log outlives the caller's buffer.
    if (r.dir == ScsiDir::kOut && r.data != nullptr) c.dataout.assign(r.data, r.data + r.datalen);
    log.push_back(std::move(c));
  }
  // Reported before the opcode is looked at, so the command is not carried out and has to be sent
  // again.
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
    // INQUIRY answers without a disc too. Byte 0 is device type 5 (CD-ROM); byte 4 gives the bytes
    // after it, 36 - 5 = 31.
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
      // The low four bits of byte 2 select the format: 5 is CD-Text, 1 the sessions, and anything
      // else gets the plain TOC.
      if ((r.cdb[2] & 0x0F) == 5) return CdTextAnswer(d, r);
      if ((r.cdb[2] & 0x0F) == 1) Sessions(d, r);
      else Toc(d, r);
      return kScsiOk;
    case 0x1B:
      // The low two bits of byte 4 are load/eject and start: 2 opens the tray, 3 closes it, and 0
      // or 1 change nothing here. The lock stops only the opening.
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
    // Speed and mode settings are accepted without any effect on later reads; a test can see what
    // was sent in the log.
    case 0xBB:
    case 0x15:
    case 0x55: return kScsiOk;
    // These two forms carry a four-byte start at byte 2 and a two-byte count at byte 7.
    case 0x28:
    case 0xD5: return Read(d, static_cast<int32_t>(Be(r.cdb + 2, 4)), static_cast<int32_t>(Be(r.cdb + 7, 2)), r);
    case 0xD4:
      // This opcode comes in two layouts told apart by the command length: 10 bytes with a
      // two-byte count at 7, otherwise a four-byte count at 6.
      return r.cdblen == 10 ? Read(d, static_cast<int32_t>(Be(r.cdb + 2, 4)), static_cast<int32_t>(Be(r.cdb + 7, 2)), r)
                            : Read(d, static_cast<int32_t>(Be(r.cdb + 2, 4)), static_cast<int32_t>(Be(r.cdb + 6, 4)), r);
    case 0xBE:
      // Bits 1-2 of byte 9 ask for the C2 error pointers.
      if ((r.cdb[9] & 0x06) != 0 && ((r.cdb[9] & 0x06) != 0x02 || !d.c2)) {
        // Only the field value 0x02 is accepted, and only on a drive with c2 set. The refusal
        // comes before Read, so it does not advance the read counts of flaky sectors.
        Sense(r, 5, 0x24);
        return kScsiError;
      }
      return Read(d, static_cast<int32_t>(Be(r.cdb + 2, 4)), static_cast<int32_t>(Be(r.cdb + 6, 3)), r,
                  (r.cdb[9] & 0x06) != 0);
    case 0xD8:
    case 0xA8: return Read(d, static_cast<int32_t>(Be(r.cdb + 2, 4)), static_cast<int32_t>(Be(r.cdb + 6, 4)), r);
    default: Sense(r, 5, 0x20); return kScsiError;
  }
}

// Checks readiness, then the range, then the sectors set to fail; only a read that passes all
// three moves data.
int SimTransport::Read(SimDrive& d, int32_t lba, int32_t count, ScsiRequest& r, bool c2) {
  if (!(d.disc && !d.trayopen && !d.notready)) {
    Sense(r, 2, 0x3A);
    return kScsiError;
  }
  // The sum is taken in 64 bits so that a huge count cannot overflow. The lead-out itself is not
  // readable: with leadout 1000, sector 999 is the last one.
  if (lba < 0 || count < 0 || static_cast<int64_t>(lba) + count > d.leadout) {
    Sense(r, 5, 0x21);
    return kScsiError;
  }
  // Finds the first failing sector at or after lba. With 105 set to fail, reading 10 sectors from
  // 100 fails as a whole, while 5 sectors from 100 succeed.
  auto hit = d.failreads.lower_bound(lba);
  if (hit != d.failreads.end() && *hit < lba + count) {
    Sense(r, 3, 0x11);
    return kScsiError;
  }
  // With C2 asked for, each sector is followed directly by its own error bytes, so sectors lie
  // further apart in the buffer.
  const int32_t stride = kCdSectorBytes + (c2 ? kCdC2Bytes : 0);
  const int64_t bytes = std::min<int64_t>(static_cast<int64_t>(count) * stride, r.datalen);
  // Stops at the first sector of which nothing fits the buffer, so a sector that was not delivered
  // is not counted as read.
  for (int32_t s = 0; s < count && static_cast<int64_t>(s) * stride < bytes; ++s) {
    const int32_t at = lba + s;
    // The value every byte of a wrong sector is changed by (0 for a right one).
    uint8_t wrong = 0;
    if (d.flaky.count(at) != 0 || d.unreadable.count(at) != 0) {
      const int32_t n = ++d.reads[at];
      // Read 1 is altered by 0x11, read 2 by 0x23, read 3 by 0x33, so two reads in a row never
      // agree by chance. A flaky sector is right from its third read on; an unreadable one stays
      // wrong, as the lowest bit keeps the value from being 0. The count is kept across commands.
      if (d.unreadable.count(at) != 0 || n < 3) wrong = static_cast<uint8_t>(0x11 * n) | 1;
    }
    if (r.data == nullptr) continue;
    uint8_t* to = r.data + static_cast<int64_t>(s) * stride;
    const int64_t room = std::min<int64_t>(stride, bytes - static_cast<int64_t>(s) * stride);
    // Writes whole samples only and stays within both the audio part and the room left in the
    // buffer.
    for (int32_t k = 0; k + 1 < kCdSectorBytes && k + 1 < room; k += 2) {
      const uint16_t v = SimSample(at, k / 2);
      to[k] = static_cast<uint8_t>((v & 0xFF) ^ wrong);
      to[k + 1] = static_cast<uint8_t>((v >> 8) ^ wrong);
    }
    // Marks every C2 bit of a wrong sector and none of a right one, but only where the complete
    // block fits.
    if (c2 && room == stride) std::memset(to + kCdSectorBytes, wrong != 0 ? 0xFF : 0, kCdC2Bytes);
  }
  r.transferred = static_cast<uint32_t>(bytes);
  return kScsiOk;
}

// A 4-byte header, then 8 bytes for each track and for the lead-out, which has the track number
// 0xAA.
void SimTransport::Toc(SimDrive& d, ScsiRequest& r) {
  std::vector<uint8_t> a(4 + 8 * (d.tracks.size() + 1), 0);
  const int n = static_cast<int>(d.tracks.size());
  for (int i = 0; i <= n; ++i) {
    uint8_t* e = a.data() + 4 + 8 * i;
    const int32_t lba = i < n ? d.tracks[static_cast<size_t>(i)] : d.leadout;
    // The upper half is the address type 1; bit 2 of the lower half marks a data track. datatracks
    // counts from 1, i from 0.
    e[1] = static_cast<uint8_t>(d.datatracks.count(i + 1) != 0 ? 0x14 : 0x10);
    e[2] = static_cast<uint8_t>(i < n ? i + 1 : 0xAA);
    PutBe32(e + 4, lba);
  }
  // The length leaves out its own two bytes: two tracks make 4 + 3 * 8 = 28 bytes and a length of
  // 26. A tocanswerlength of 0 or more replaces the stated length only; the bytes sent stay the
  // same.
  const int32_t length = d.tocanswerlength >= 0 ? d.tocanswerlength : static_cast<int32_t>(a.size() - 2);
  a[0] = static_cast<uint8_t>((length >> 8) & 0xFF);
  a[1] = static_cast<uint8_t>(length & 0xFF);
  a[2] = 1;
  a[3] = static_cast<uint8_t>(n);
  const uint32_t m = std::min<uint32_t>(static_cast<uint32_t>(a.size()), r.datalen);
  if (r.data != nullptr) std::memcpy(r.data, a.data(), m);
  r.transferred = m;
}

void SimTransport::Sessions(SimDrive& d, ScsiRequest& r) {
  // The header (data length 10, first and last session) and the last session's first
  // track: its control, number and start.
  const int n = static_cast<int>(d.tracks.size());
  // session2 is a track number from 1. A value outside 2..n means a single session, which begins
  // with track 1.
  const int first = d.session2 >= 2 && d.session2 <= n ? d.session2 : 1;
  const int32_t lba = n > 0 ? d.tracks[static_cast<size_t>(first) - 1] : 0;
  uint8_t a[12] = {0, 10, 1, static_cast<uint8_t>(first > 1 ? 2 : 1), 0,
                   static_cast<uint8_t>(d.datatracks.count(first) != 0 ? 0x14 : 0x10), static_cast<uint8_t>(first), 0};
  PutBe32(a + 8, lba);
  const uint32_t m = std::min<uint32_t>(sizeof a, r.datalen);
  if (r.data != nullptr) std::memcpy(r.data, a, m);
  r.transferred = m;
}

int SimTransport::CdTextAnswer(SimDrive& d, ScsiRequest& r) {
  if (d.cdtext.empty()) {
    Sense(r, 5, 0x24);
    return kScsiError;
  }
  std::vector<uint8_t> packs = SimCdTextPacks(d.cdtext, static_cast<int>(d.tracks.size()));
  // Turning over the low CRC byte makes the check fail while the text stays intact. Numbers beyond
  // the last pack are passed over.
  for (const int32_t bad : d.cdtextbadcrc)
    if (bad >= 0 && (static_cast<size_t>(bad) + 1) * kCdTextPackBytes <= packs.size())
      packs[static_cast<size_t>(bad) * kCdTextPackBytes + 17] ^= 0xFF;
  // Counts the packs and the two zero bytes of the header, not the length field itself: 4 packs
  // give 72 + 2 = 74.
  const size_t length = packs.size() + 2;
  std::vector<uint8_t> a = {static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF), 0, 0};
  a.insert(a.end(), packs.begin(), packs.end());
  // The answer is cut at the buffer and at the allocation length in bytes 7-8 of the command. A
  // request for 4 bytes thus gets just the header, from which the full length can be read.
  const uint32_t m = std::min({static_cast<uint32_t>(a.size()), r.datalen, Be(r.cdb + 7, 2)});
  if (r.data != nullptr) std::memcpy(r.data, a.data(), m);
  r.transferred = m;
  return kScsiOk;
}

namespace {

// Ends the line at a comment: a '#' at its start or after a blank, outside quotes; the
// blanks before it go too.
void CutComment(char* line) {
  bool quoted = false;
  char* end = line + std::strlen(line);
  for (char* c = line; *c != '\0'; ++c) {
    // Inside quotes a backslash takes the next character with it, so \" does not end the quoted
    // part and a '#' after it still belongs to the text.
    if (quoted && *c == '\\' && c[1] != '\0') {
      ++c;
    } else if (*c == '"') {
      quoted = !quoted;
    } else if (*c == '#' && !quoted && (c == line || c[-1] == ' ' || c[-1] == '\t')) {
      end = c;
      break;
    }
  }
  while (end > line && (end[-1] == ' ' || end[-1] == '\t')) --end;
  *end = '\0';
}

// The ISO-8859-1 form of UTF-8 text; false for a character beyond U+00FF or bad UTF-8.
bool Latin1(const std::string& utf8, std::string* out) {
  out->clear();
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<uint8_t>(utf8[i]);
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
      continue;
    }
    // Only two-byte sequences are taken; a longer one would lie beyond U+00FF and its first byte
    // fails the mask.
    if ((c & 0xE0) != 0xC0 || i + 1 >= utf8.size() || (static_cast<uint8_t>(utf8[i + 1]) & 0xC0) != 0x80) return false;
    const int code = ((c & 0x1F) << 6) | (static_cast<uint8_t>(utf8[++i]) & 0x3F);
    // Below 0x80 the sequence is an overlong form of a plain character. C3 A9 passes: (3 << 6) |
    // 0x29 = 0xE9.
    if (code < 0x80 || code > 0xFF) return false;
    out->push_back(static_cast<char>(code));
  }
  return true;
}

// A line "cdtext <track> <kind> [<genre code>] "<text>"" into d; false when it is not one.
bool CdTextLine(const char* rest, SimDrive& d) {
  // The order matters: the position in this list plus 0x80 is the pack type.
  static const char* const kKinds[] = {"title", "performer", "songwriter", "composer", "arranger", "message"};
  char* end = nullptr;
  errno = 0;
  const long track = std::strtol(rest, &end, 10);
  if (end == rest || errno != 0 || track < 0 || track > 99) return false;
  char kind[16] = {};
  int used = 0;
  // The width of 15 leaves room for the closing zero in kind. %n is not counted in the result, so
  // 1 means success.
  if (std::sscanf(end, " %15s%n", kind, &used) != 1) return false;
  const char* p = end + used;
  SimCdText t;
  t.track = static_cast<int>(track);
  if (std::strcmp(kind, "genre") == 0) {
    // The genre belongs to the album, so only track 0 may have one; its code must fit the two
    // bytes it is sent in.
    if (track != 0) return false;
    t.type = 0x87;
    const long code = std::strtol(p, &end, 10);
    if (end == p || code < 0 || code > 0xFFFF) return false;
    t.genrecode = static_cast<int>(code);
    p = end;
  } else {
    const auto* k = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const char* n) { return std::strcmp(n, kind) == 0; });
    if (k == std::end(kKinds)) return false;
    t.type = static_cast<uint8_t>(0x80 + (k - std::begin(kKinds)));
  }
  p += std::strspn(p, " \t");
  if (*p++ != '"') return false;
  std::string text;
  // A backslash takes the next character as it stands, and a text without its closing quote is
  // refused.
  for (; *p != '"'; ++p) {
    if (*p == '\0') return false;
    if (*p == '\\' && p[1] != '\0') ++p;
    text.push_back(*p);
  }
  // Nothing may follow the closing quote; blanks and a comment there were already removed by
  // CutComment. The entry is added only when all of the line was right.
  if (p[1] != '\0' || !Latin1(text, &t.text)) return false;
  d.cdtext.push_back(std::move(t));
  return true;
}

}  // namespace

namespace {

void LogTooLarge(const char* path) {
  svLog("SimLoadDescription larger than %lld bytes '%s'",
          static_cast<long long>(kSimDescriptionMaxBytes), path);
}

// Opens path for reading when it is a regular file of at most kSimDescriptionMaxBytes;
// nullptr with the log line otherwise. A FIFO or device is never waited on or read.
FILE* OpenDescription(const char* path) {
  // O_NONBLOCK lets the open of a FIFO return at once. The checks below use the open descriptor,
  // not the path, so they are about the very file that will be read.
  const int fd = path != nullptr ? ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd < 0) {
    svLog("SimLoadDescription fopen errno=%d '%s'", errno, path != nullptr ? path : "");
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    svLog("SimLoadDescription not a regular file '%s'", path);
    return nullptr;
  }
  if (st.st_size > kSimDescriptionMaxBytes) {
    ::close(fd);
    LogTooLarge(path);
    return nullptr;
  }
  // On success the stream owns the descriptor and fclose closes it; on failure it has to be closed
  // here.
  FILE* f = ::fdopen(fd, "r");
  if (f == nullptr) {
    svLog("SimLoadDescription fopen errno=%d '%s'", errno, path);
    ::close(fd);
  }
  return f;
}

}  // namespace

// Adds the described drives to those already in t. Each line is a word with its arguments and
// applies to the drive named last. The first bad line ends the reading with 1, and the drives read
// up to then stay in t.
int SimLoadDescription(const char* path, SimTransport& t) {
  FILE* f = OpenDescription(path);
  if (f == nullptr) return 1;
  char line[1024];
  int lineno = 0;
  int result = 0;
  while (result == 0 && std::fgets(line, sizeof line, f) != nullptr) {
    ++lineno;
    // A file that grows while it is read stops at the same bound.
    if (std::ftell(f) > kSimDescriptionMaxBytes) {
      LogTooLarge(path);
      result = 1;
      break;
    }
    line[std::strcspn(line, "\r\n")] = '\0';
    CutComment(line);
    char* p = line + std::strspn(line, " \t");
    if (*p == '\0') continue;
    char word[32] = {};
    int used = 0;
    if (std::sscanf(p, "%31s%n", word, &used) != 1) continue;
    char* rest = p + used + std::strspn(p + used, " \t");
    bool ok = true;
    if (std::strcmp(word, "drive") == 0) {
      SimDrive d;
      std::string id = rest;
      // The text is cut by position: the first 8 characters are the vendor, the next 16 the
      // product. "ABCDEFGHIJKL" gives "ABCDEFGH" and "IJKL".
      d.vendor = id.substr(0, std::min<size_t>(8, id.size()));
      d.product = id.size() > 8 ? id.substr(8, 16) : "";
      d.tracks.clear();
      // A new drive is empty until a valid "tracks" line puts a disc in.
      d.disc = false;
      t.drives.push_back(d);
    } else if (t.drives.empty()) {
      // A setting before the first "drive" line has no drive to go to.
      ok = false;
    } else if (std::strcmp(word, "tracks") == 0) {
      SimDrive& d = t.drives.back();
      d.tracks.clear();
      char* end = rest;
      for (;;) {
        errno = 0;
        long v = std::strtol(rest, &end, 10);
        // strtol leaves end where it began when no number follows. That ends the list, and the
        // check after the loop then refuses any text left over.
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
    } else if (std::strcmp(word, "data") == 0 || std::strcmp(word, "session2") == 0) {
      // "data TRACK": the TOC marks the track a data track; "session2 TRACK": a second
      // session begins with it.
      char* end = nullptr;
      errno = 0;
      const long v = std::strtol(rest, &end, 10);
      ok = end != rest && *end == '\0' && errno == 0 && v >= 1 && v <= 99;
      if (ok && word[0] == 'd') t.drives.back().datatracks.insert(static_cast<int32_t>(v));
      else if (ok) t.drives.back().session2 = static_cast<int32_t>(v);
    } else if (std::strcmp(word, "nodisc") == 0) {
      t.drives.back().disc = false;
    } else if (std::strcmp(word, "c2") == 0) {
      t.drives.back().c2 = true;
    } else if (std::strcmp(word, "flaky") == 0 || std::strcmp(word, "unreadable") == 0) {
      // "flaky LBA COUNT", "unreadable LBA COUNT": sectors LBA..LBA+COUNT-1.
      char* end = nullptr;
      errno = 0;
      const long lba = std::strtol(rest, &end, 10);
      const char* more = end;
      const long count = std::strtol(more, &end, 10);
      // Comparing count with 450000 - lba keeps the range below sector 450000: from 449999 only a
      // count of 1 is accepted.
      ok = more != rest && end != more && *end == '\0' && errno == 0 && lba >= 0 && lba <= 449999 && count >= 1 &&
           count <= 450000 - lba;
      std::set<int32_t>& into = word[0] == 'f' ? t.drives.back().flaky : t.drives.back().unreadable;
      for (long k = 0; ok && k < count; ++k) into.insert(static_cast<int32_t>(lba + k));
    } else if (std::strcmp(word, "cdtext") == 0) {
      ok = CdTextLine(rest, t.drives.back());
    } else {
      ok = false;
    }
    if (!ok) {
      svLog("SimLoadDescription bad line %d '%s'", lineno, path);
      result = 1;
    }
  }
  std::fclose(f);
  // Checked after the last line because "tracks" and "leadout" may come in either order. The last
  // track must start before the lead-out: a start of 15000 with a lead-out of 15000 is refused.
  for (const SimDrive& d : t.drives)
    if (result == 0 && d.disc && (d.tracks.empty() || d.tracks.back() >= d.leadout)) {
      svLog("SimLoadDescription lead-out before the last track '%s'", path);
      result = 1;
    }
  // Too many drives are only logged; the result stays 0.
  if (result == 0 && t.drives.size() > static_cast<size_t>(kSimMaxDevices))
    svLog("SimLoadDescription %zu drives described, the first %d used, %zu more ignored '%s'",
          t.drives.size(), kSimMaxDevices, t.drives.size() - kSimMaxDevices, path);
  return result;
}
