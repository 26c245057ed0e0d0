#include "decoders/mp4_reader.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/log.h"

namespace {

using Bytes = std::span<const unsigned char>;

// Packs four characters in file order, so the result compares directly with a type read by
// Cursor::U32: "mp4a" is 0x6D703461. The array type admits only four-character literals.
constexpr uint32_t Fourcc(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[3]));
}

// The largest moov box read (64 MB: sample tables for days of sound) and the largest
// sample (an AAC frame of 48 channels is below 40 KB).
constexpr uint64_t kMaxMoovBytes = uint64_t{64} << 20;
constexpr uint32_t kMaxSampleBytes = uint32_t{1} << 20;
// Tag values are kept up to this many bytes.
constexpr size_t kMaxTagBytes = 4096;

// The reason a file is refused.
struct Refusal {
  // Null means nothing was refused. BoxWalk::Next returns false both at the end and on an error,
  // so callers test this after a walk.
  const char* what;
  uint64_t at;
};

// Reads big-endian numbers from a span; a read past its end yields 0 and clears ok.
class Cursor {
 public:
  explicit Cursor(Bytes b) : b_(b) {}
  bool ok() const { return ok_; }
  size_t left() const { return ok_ ? b_.size() - pos_ : 0; }
  size_t pos() const { return pos_; }
  // Once a read has failed, every later one fails too, so a caller can read several fields in a
  // row and test ok() once. The check subtracts because pos_ never exceeds the size, and a huge n
  // therefore cannot wrap it.
  uint64_t Take(size_t n) {
    if (!ok_ || b_.size() - pos_ < n) {
      ok_ = false;
      return 0;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | b_[pos_ + i];
    pos_ += n;
    return v;
  }
  uint32_t U8() { return static_cast<uint32_t>(Take(1)); }
  uint32_t U16() { return static_cast<uint32_t>(Take(2)); }
  uint32_t U24() { return static_cast<uint32_t>(Take(3)); }
  uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
  uint64_t U64() { return Take(8); }
  void Skip(size_t n) {
    if (!ok_ || b_.size() - pos_ < n) {
      ok_ = false;
      return;
    }
    pos_ += n;
  }
  Bytes Rest() const { return ok_ ? b_.subspan(pos_) : Bytes{}; }

 private:
  Bytes b_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// One box inside a parent held in memory: its type and contents.
struct Box {
  uint32_t type = 0;
  Bytes body;
  uint64_t at = 0;  // file offset of the box, for messages
};

// Walks the boxes that fill parent (at file offset base). Next gives false at the end,
// or with *bad set when a box does not fit its parent.
class BoxWalk {
 public:
  BoxWalk(Bytes parent, uint64_t base) : parent_(parent), base_(base) {}
  // The size field counts the header too: a box of size 24 has a body of 16 bytes. Size 1 means a
  // 64-bit size follows the type.
  bool Next(Box& box, Refusal* bad) {
    size_t left = parent_.size() - pos_;
    if (left == 0) return false;
    // Fewer bytes than a box header are padding at the end (some writers leave it).
    if (left < 8) return false;
    Cursor c(parent_.subspan(pos_));
    uint64_t size = c.U32();
    uint32_t type = c.U32();
    size_t header = 8;
    if (size == 1) {
      size = c.U64();
      header = 16;
      if (!c.ok()) {
        *bad = {"box header cut short", base_ + pos_};
        return false;
      }
    } else if (size == 0) {
      size = left;  // to the end of the parent
    }
    // A size of at least the header also guarantees that pos_ moves on, so the walk ends on any
    // input.
    if (size < header || size > left) {
      *bad = {"box does not fit in its parent", base_ + pos_};
      return false;
    }
    box.type = type;
    box.at = base_ + pos_;
    box.body = parent_.subspan(pos_ + header, static_cast<size_t>(size) - header);
    bodyat_ = base_ + pos_ + header;
    pos_ += static_cast<size_t>(size);
    return true;
  }
  // File offset of the body Next returned last, meant as the base of a nested walk. It lies 8 or
  // 16 bytes after the box's own offset, depending on the header form.
  uint64_t bodyat() const { return bodyat_; }

 private:
  Bytes parent_;
  uint64_t base_;
  size_t pos_ = 0;
  uint64_t bodyat_ = 0;
};

// A descriptor of the esds box: its tag and contents.
bool NextDescriptor(Cursor& c, uint32_t* tag, Bytes* body) {
  *tag = c.U8();
  uint32_t len = 0;
  // The length takes up to four bytes of 7 bits each, and a set high bit says another byte
  // follows: 0x81 0x05 is 1 * 128 + 5 = 133.
  for (int i = 0; i < 4; ++i) {
    uint32_t b = c.U8();
    len = len << 7 | (b & 0x7F);
    if ((b & 0x80) == 0) break;
  }
  // Checked before the subspan is taken, which must not reach past the data.
  if (!c.ok() || len > c.left()) return false;
  *body = c.Rest().subspan(0, len);
  c.Skip(len);
  return true;
}

// The ES descriptor's decoder configuration and its decoder-specific info.
void ParseEsds(Bytes body, Mp4Track& t) {
  // Damage in here does not refuse the file: the function returns early and the fields it did not
  // reach keep their values.
  Cursor c(body);
  c.Skip(4);  // version and flags
  uint32_t tag = 0;
  Bytes d;
  if (!NextDescriptor(c, &tag, &d)) return;
  Cursor es(d);
  // The ES descriptor is only a wrapper. When the box starts directly with the decoder
  // configuration, this block is skipped and the test for tag 4 passes at once.
  if (tag == 3) {
    es.Skip(2);  // ES id
    uint32_t flags = es.U8();
    // Each flag announces an optional field before the next descriptor: a 2-byte stream id, a URL
    // with its length in one byte, and a 2-byte clock reference id.
    if ((flags & 0x80) != 0) es.Skip(2);
    if ((flags & 0x40) != 0) es.Skip(es.U8());
    if ((flags & 0x20) != 0) es.Skip(2);
    if (!es.ok() || !NextDescriptor(es, &tag, &d)) return;
  }
  if (tag != 4) return;
  Cursor dc(d);
  t.objecttype = static_cast<int>(dc.U8());
  dc.Skip(4);  // stream type, buffer size
  t.maxbitrate = dc.U32();
  t.avgbitrate = dc.U32();
  if (!dc.ok()) {
    // Back to 0, the value that stands for no usable esds.
    t.objecttype = 0;
    return;
  }
  if (dc.left() > 0 && NextDescriptor(dc, &tag, &d) && tag == 5) t.config.assign(d.begin(), d.end());
}

// A sound sample entry ("mp4a"): channels, rate and the esds inside (also inside a
// QuickTime "wave" box).
void ParseSoundEntry(Bytes body, uint64_t at, Mp4Track& t, Refusal* bad) {
  Cursor c(body);
  c.Skip(8);  // reserved, data reference index
  uint32_t version = c.U16();
  c.Skip(6);  // revision, vendor
  t.channels = static_cast<int>(c.U16());
  c.Skip(6);  // sample size, compression id, packet size
  // The rate is 16.16 fixed point: 0xAC440000 gives 44100.
  t.samplerate = static_cast<int>(c.U32() >> 16);
  if (version == 1) {
    c.Skip(16);
  } else if (version == 2) {
    // Version 2 adds 36 bytes and carries the rate as a big-endian double, whose bits are copied
    // over. The range test also turns NaN into 0, since converting such a value to int is
    // undefined.
    c.Skip(4);
    uint64_t bits = c.U64();
    double rate;
    std::memcpy(&rate, &bits, sizeof rate);
    t.samplerate = rate >= 1 && rate < 1e7 ? static_cast<int>(rate) : 0;
    t.channels = static_cast<int>(std::min<uint32_t>(c.U32(), 255));
    c.Skip(20);
  }
  if (!c.ok()) {
    *bad = {"sound sample entry cut short", at};
    return;
  }
  size_t used = c.pos();
  BoxWalk walk(body.subspan(used), at + 8 + used);
  Box b;
  while (walk.Next(b, bad)) {
    if (b.type == Fourcc("esds")) {
      ParseEsds(b.body, t);
    } else if (b.type == Fourcc("wave")) {
      BoxWalk inner(b.body, walk.bodyat());
      Box w;
      while (inner.Next(w, bad))
        if (w.type == Fourcc("esds")) ParseEsds(w.body, t);
    }
  }
}

void ParseStsd(Bytes body, uint64_t at, Mp4Track& t, Refusal* bad) {
  Cursor c(body);
  c.Skip(4);
  uint32_t count = c.U32();
  if (!c.ok()) {
    *bad = {"stsd cut short", at};
    return;
  }
  // An empty list is not an error; the track keeps entry 0. Otherwise only the first entry is
  // looked at, and its type is kept even when it is not "mp4a".
  if (count == 0) return;
  BoxWalk walk(c.Rest(), at + 16);
  Box entry;
  if (!walk.Next(entry, bad)) return;
  t.entry = entry.type;
  if (entry.type == Fourcc("mp4a")) ParseSoundEntry(entry.body, entry.at, t, bad);
}

// The count of a full box read by c that holds a count and count records of
// recordbytes each; false when the records do not fit.
bool CountedTable(size_t recordbytes, Cursor& c, uint32_t* count) {
  c.Skip(4);
  *count = c.U32();
  // The product is formed in 64 bits, so a count near 2^32 cannot wrap and pass. Passing this test
  // also limits what the callers allocate to the size of the box.
  return c.ok() && static_cast<uint64_t>(*count) * recordbytes <= c.left();
}

void ParseStbl(Bytes body, uint64_t base, Mp4Track& t, Refusal* bad) {
  BoxWalk walk(body, base);
  Box b;
  uint64_t stszcount = 0;
  std::vector<uint32_t> stsc;  // first chunk, per chunk (flat pairs)
  while (walk.Next(b, bad)) {
    Cursor c(b.body);
    uint32_t n = 0;
    if (b.type == Fourcc("stsd")) {
      ParseStsd(b.body, b.at, t, bad);
      if (bad->what != nullptr) return;
    } else if (b.type == Fourcc("stts")) {
      if (!CountedTable(8, c, &n)) {
        *bad = {"stts entries run past the box", b.at};
        return;
      }
      t.times.clear();
      uint64_t first = 0;
      uint64_t time = 0;
      for (uint32_t i = 0; i < n; ++i) {
        Mp4TimeRun r;
        r.count = c.U32();
        r.delta = c.U32();
        r.first = first;
        r.time = time;
        first += r.count;
        time += uint64_t{r.count} * r.delta;  // wraps only in a broken file: times unsigned
        if (r.count > 0) t.times.push_back(r);
      }
    } else if (b.type == Fourcc("stsz")) {
      c.Skip(4);
      t.uniformsize = c.U32();
      stszcount = c.U32();
      if (!c.ok() || (t.uniformsize == 0 && stszcount * 4 > c.left())) {
        *bad = {"stsz entries run past the box", b.at};
        return;
      }
      t.sizes.clear();
      if (t.uniformsize == 0) {
        t.sizes.resize(stszcount);
        for (uint32_t& s : t.sizes) s = c.U32();
      }
    } else if (b.type == Fourcc("stsc")) {
      if (!CountedTable(12, c, &n)) {
        *bad = {"stsc entries run past the box", b.at};
        return;
      }
      stsc.clear();
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t firstchunk = c.U32();
        uint32_t perchunk = c.U32();
        c.Skip(4);  // sample description index
        if (firstchunk == 0 || (!stsc.empty() && firstchunk <= stsc[stsc.size() - 2])) {
          *bad = {"stsc chunk numbers out of order", b.at};
          return;
        }
        stsc.push_back(firstchunk);
        stsc.push_back(perchunk);
      }
    } else if (b.type == Fourcc("stco") || b.type == Fourcc("co64")) {
      const bool wide = b.type == Fourcc("co64");
      if (!CountedTable(wide ? 8 : 4, c, &n)) {
        *bad = {"chunk offsets run past the box", b.at};
        return;
      }
      t.chunkoffsets.resize(n);
      for (uint64_t& o : t.chunkoffsets) o = wide ? c.U64() : c.U32();
    }
  }
  if (bad->what != nullptr) return;

  // The chunk runs, each up to the next one's first chunk (the last to the last chunk).
  const uint64_t nchunks = t.chunkoffsets.size();
  t.chunkruns.clear();
  uint64_t first = 0;
  for (size_t i = 0; i < stsc.size(); i += 2) {
    uint64_t firstchunk = stsc[i] - 1;
    if (firstchunk >= nchunks) break;
    uint64_t end = i + 2 < stsc.size() ? std::min<uint64_t>(stsc[i + 2] - 1, nchunks) : nchunks;
    Mp4ChunkRun r;
    r.firstchunk = firstchunk;
    r.chunks = end - firstchunk;
    r.perchunk = stsc[i + 1];
    r.first = first;
    first += r.chunks * r.perchunk;  // at most 2^32 x 2^32: no overflow
    if (r.perchunk > 0) t.chunkruns.push_back(r);
  }
  // The samples that both the size table and the chunks account for.
  t.samples = std::min(stszcount, first);
  if (t.uniformsize != 0 && t.uniformsize > kMaxSampleBytes) t.samples = 0;
}

// The first edit that shows media; its length stays in the movie's units until the
// movie's time scale is known. A damaged list is no edit (such files always played).
void ParseElst(Bytes body, Mp4Track& t) {
  Cursor c(body);
  const uint32_t version = c.U8();
  c.Skip(3);
  const uint32_t count = c.U32();
  const size_t recordbytes = version == 1 ? 20 : 12;
  if (!c.ok() || static_cast<uint64_t>(count) * recordbytes > c.left()) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t length = version == 1 ? c.U64() : c.U32();
    const int64_t start = version == 1 ? static_cast<int64_t>(c.U64()) : static_cast<int32_t>(c.U32());
    c.Skip(4);  // rate
    if (start >= 0) {
      t.editstart = start;
      t.editlength = length;
      return;
    }
  }
}

void ParseTrak(Bytes body, uint64_t base, std::vector<Mp4Track>& tracks, Refusal* bad) {
  Mp4Track t;
  BoxWalk walk(body, base);
  Box b;
  while (walk.Next(b, bad)) {
    if (b.type == Fourcc("tkhd")) {
      Cursor c(b.body);
      uint32_t version = c.U8();
      c.Skip(3 + (version == 1 ? 16 : 8));
      t.id = c.U32();
      if (!c.ok()) *bad = {"tkhd cut short", b.at};
    } else if (b.type == Fourcc("edts")) {
      BoxWalk edts(b.body, walk.bodyat());
      Box e;
      Refusal ignored{nullptr, 0};
      while (edts.Next(e, &ignored))
        if (e.type == Fourcc("elst")) ParseElst(e.body, t);
    } else if (b.type == Fourcc("mdia")) {
      BoxWalk mdia(b.body, walk.bodyat());
      Box m;
      while (mdia.Next(m, bad)) {
        Cursor c(m.body);
        if (m.type == Fourcc("mdhd")) {
          uint32_t version = c.U8();
          c.Skip(3 + (version == 1 ? 16 : 8));
          t.timescale = c.U32();
          t.mediaduration = version == 1 ? c.U64() : c.U32();
          if (!c.ok()) *bad = {"mdhd cut short", m.at};
        } else if (m.type == Fourcc("hdlr")) {
          c.Skip(8);
          uint32_t handler = c.U32();
          if (!c.ok()) *bad = {"hdlr cut short", m.at};
          t.type = handler == Fourcc("soun")   ? Mp4TrackType::kAudio
                   : handler == Fourcc("vide") ? Mp4TrackType::kVideo
                   : handler == Fourcc("odsm") || handler == Fourcc("sdsm") ? Mp4TrackType::kSystem
                                                                           : Mp4TrackType::kUnknown;
        } else if (m.type == Fourcc("minf")) {
          BoxWalk minf(m.body, mdia.bodyat());
          Box s;
          while (minf.Next(s, bad))
            if (s.type == Fourcc("stbl")) ParseStbl(s.body, minf.bodyat(), t, bad);
        }
        if (bad->what != nullptr) return;
      }
    }
    if (bad->what != nullptr) return;
  }
  tracks.push_back(std::move(t));
}

// The name a tag item is known by.
std::string TagName(uint32_t key) {
  struct Name {
    uint32_t key;
    const char* name;
  };
  static const Name kNames[] = {
      {0xA96E616D, "title"},   {0xA9415254, "artist"},  {0xA9777274, "writer"},
      {0xA9616C62, "album"},   {0xA9646179, "date"},    {0xA9746F6F, "tool"},
      {0xA9636D74, "comment"}, {0xA967656E, "genre"},   {Fourcc("gnre"), "genre"},
      {Fourcc("trkn"), "track"}, {Fourcc("disk"), "disc"}, {Fourcc("cpil"), "compilation"},
      {Fourcc("tmpo"), "tempo"}, {Fourcc("aART"), "album artist"}, {Fourcc("covr"), "cover"},
  };
  for (const Name& n : kNames)
    if (n.key == key) return n.name;
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned char ch = static_cast<unsigned char>(key >> shift);
    if (ch == 0xA9)
      s += "\xC2\xA9";
    else
      s += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '?';
  }
  return s;
}

std::string Text(Bytes b) {
  size_t n = std::min(b.size(), kMaxTagBytes);
  return std::string(reinterpret_cast<const char*>(b.data()), n);
}

// The value of one "data" box: text as it is, numbers as decimal text.
std::string TagValue(uint32_t key, Bytes data) {
  Cursor c(data);
  // The top byte is a version; the low 24 bits tell the type of the value.
  uint32_t kind = c.U32() & 0xFFFFFF;
  c.Skip(4);  // locale
  if (!c.ok()) return "";
  Bytes v = c.Rest();
  Cursor n(v);
  if (key == Fourcc("trkn") || key == Fourcc("disk")) {
    // Two unused bytes, then number and total in 16 bits each: 00 00 00 03 00 0C gives "3/12", and
    // a total of 0 gives just "3".
    n.Skip(2);
    uint32_t number = n.U16();
    uint32_t total = n.U16();
    if (!n.ok()) return "";
    return total != 0 ? std::to_string(number) + "/" + std::to_string(total) : std::to_string(number);
  }
  const bool binary = key == Fourcc("covr") || key == Fourcc("gnre") || key == Fourcc("tmpo") ||
                      key == Fourcc("cpil");
  // Type 0 names no format, so it is taken as text unless the key is one known to hold binary
  // data.
  if (kind == 1 || kind == 2 || (kind == 0 && !binary)) return Text(v);
  // Pictures are not kept, only their size is told.
  if (key == Fourcc("covr") || kind == 13 || kind == 14) return std::to_string(v.size()) + " bytes of picture";
  // Big-endian integers of 1 to 8 bytes.
  if (v.empty() || v.size() > 8) return "";
  // The bytes 00 78 give "120".
  uint64_t x = n.Take(v.size());
  return std::to_string(x);
}

void ParseIlst(Bytes body, uint64_t base, std::vector<Mp4Tag>& tags, Refusal* bad) {
  BoxWalk walk(body, base);
  Box item;
  while (walk.Next(item, bad)) {
    std::string name = TagName(item.type);
    std::string value;
    bool found = false;
    BoxWalk inner(item.body, walk.bodyat());
    Box b;
    while (inner.Next(b, bad)) {
      // Items of type "----" carry their real name in a box of their own, which replaces the one
      // made from the type.
      if (b.type == Fourcc("name") && item.type == Fourcc("----")) {
        Cursor c(b.body);
        c.Skip(4);
        name = Text(c.Rest());
      } else if (b.type == Fourcc("data") && !found) {
        value = TagValue(item.type, b.body);
        found = true;
      }
    }
    if (bad->what != nullptr) return;
    if (found) tags.push_back({name, value});
  }
}

void ParseUdta(Bytes body, uint64_t base, std::vector<Mp4Tag>& tags, Refusal* bad) {
  BoxWalk walk(body, base);
  Box b;
  while (walk.Next(b, bad)) {
    if (b.type != Fourcc("meta")) continue;
    // In MP4 "meta" is a full box; QuickTime writes it without version and flags.
    size_t skip = b.body.size() >= 8 && std::memcmp(b.body.data() + 4, "hdlr", 4) == 0 ? 0 : 4;
    // Too short to hold the version and flags: passed over, because the subspan below would start
    // past its end.
    if (b.body.size() < skip) continue;
    BoxWalk meta(b.body.subspan(skip), walk.bodyat() + skip);
    Box m;
    while (meta.Next(m, bad))
      if (m.type == Fourcc("ilst")) ParseIlst(m.body, meta.bodyat(), tags, bad);
    if (bad->what != nullptr) return;
  }
}

// The defaults of a track's samples in movie fragments (moov/mvex/trex).
struct TrackDefaults {
  uint32_t id = 0;
  uint32_t duration = 0;
  uint32_t size = 0;
};

// The trex boxes; damaged ones are left out (their track's fragments then give every
// value themselves), as files that only announce fragments always played.
std::vector<TrackDefaults> ParseMvex(Bytes body, uint64_t base) {
  std::vector<TrackDefaults> out;
  BoxWalk walk(body, base);
  Box b;
  Refusal ignored{nullptr, 0};
  while (walk.Next(b, &ignored)) {
    if (b.type != Fourcc("trex")) continue;
    Cursor c(b.body);
    c.Skip(4);  // version and flags
    TrackDefaults d;
    d.id = c.U32();
    c.Skip(4);  // sample description index
    d.duration = c.U32();
    d.size = c.U32();
    if (c.ok()) out.push_back(d);
  }
  return out;
}

// Samples of one track in all of a file's fragments, at most (64 MB of sizes).
constexpr uint64_t kMaxFragmentSamples = uint64_t{1} << 24;

// Makes the tables of t ready for samples from fragments: sizes listed, every table
// cut to the samples they agree on. False when moov already holds too many samples.
bool PrepareForFragments(Mp4Track& t) {
  if (t.samples > kMaxFragmentSamples) return false;
  if (t.uniformsize != 0) t.sizes.assign(static_cast<size_t>(t.samples), t.uniformsize);
  t.uniformsize = 0;
  t.sizes.resize(static_cast<size_t>(t.samples));
  while (!t.times.empty() && t.times.back().first >= t.samples) t.times.pop_back();
  if (!t.times.empty()) {
    Mp4TimeRun& last = t.times.back();
    last.count = static_cast<uint32_t>(std::min<uint64_t>(last.count, t.samples - last.first));
  }
  return true;
}

// Adds one sample of the given duration and size to the tables of t.
void AddFragmentSample(Mp4Track& t, uint32_t duration, uint32_t size) {
  Mp4TimeRun* last = t.times.empty() ? nullptr : &t.times.back();
  if (last != nullptr && last->delta == duration && last->first + last->count == t.samples &&
      last->count < UINT32_MAX) {
    ++last->count;
  } else {
    Mp4TimeRun r;
    r.count = 1;
    r.delta = duration;
    r.first = t.samples;
    r.time = last != nullptr ? last->time + uint64_t{last->count} * last->delta : 0;
    t.times.push_back(r);
  }
  t.sizes.push_back(size);
  ++t.samples;
}

// One track run (trun) of a fragment: its samples as one chunk at data. Returns the
// offset just past its data.
uint64_t ParseTrun(const Box& b, uint64_t data, const TrackDefaults& d, Mp4Track& t, Refusal* bad) {
  Cursor c(b.body);
  const uint32_t flags = c.U32() & 0xFFFFFF;
  const uint32_t count = c.U32();
  if ((flags & 0x1) != 0) data += static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(c.U32())));
  if ((flags & 0x4) != 0) c.Skip(4);  // first sample flags
  size_t recordbytes = 0;
  for (uint32_t bit : {0x100u, 0x200u, 0x400u, 0x800u})
    if ((flags & bit) != 0) recordbytes += 4;
  if (!c.ok() || static_cast<uint64_t>(count) * recordbytes > c.left()) {
    *bad = {"trun entries run past the box", b.at};
    return data;
  }
  if (count == 0) return data;
  if (t.samples + count > kMaxFragmentSamples) {
    *bad = {"too many samples in fragments", b.at};
    return data;
  }
  const uint64_t chunk = t.chunkoffsets.size();
  t.chunkoffsets.push_back(data);
  if (!t.chunkruns.empty() && t.chunkruns.back().perchunk == count &&
      t.chunkruns.back().firstchunk + t.chunkruns.back().chunks == chunk &&
      t.chunkruns.back().first + t.chunkruns.back().chunks * count == t.samples) {
    ++t.chunkruns.back().chunks;
  } else {
    Mp4ChunkRun r;
    r.firstchunk = chunk;
    r.chunks = 1;
    r.perchunk = count;
    r.first = t.samples;
    t.chunkruns.push_back(r);
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t duration = (flags & 0x100) != 0 ? c.U32() : d.duration;
    const uint32_t size = (flags & 0x200) != 0 ? c.U32() : d.size;
    if ((flags & 0x400) != 0) c.Skip(4);  // sample flags
    if ((flags & 0x800) != 0) c.Skip(4);  // composition time offset
    AddFragmentSample(t, duration, size);
    data += size;
  }
  return data;
}

// One movie fragment (moof at file offset moofat): the runs of its track fragments
// (traf) added to the tracks they name; fragments of tracks not in moov are passed over.
void ParseMoof(Bytes body, uint64_t moofat, uint64_t bodyat, std::vector<Mp4Track>& tracks,
               const std::vector<TrackDefaults>& defaults, std::vector<bool>& prepared, Refusal* bad) {
  BoxWalk walk(body, bodyat);
  Box traf;
  uint64_t dataend = moofat;  // the end of the previous track fragment's data
  while (walk.Next(traf, bad)) {
    if (traf.type != Fourcc("traf")) continue;
    BoxWalk inner(traf.body, walk.bodyat());
    Box b;
    Mp4Track* t = nullptr;
    TrackDefaults d;
    uint64_t base = 0;
    uint64_t next = 0;  // where a run without its own data offset starts
    bool seen = false;
    while (inner.Next(b, bad)) {
      if (b.type == Fourcc("tfhd")) {
        Cursor c(b.body);
        const uint32_t flags = c.U32() & 0xFFFFFF;
        const uint32_t id = c.U32();
        t = nullptr;
        for (size_t i = 0; i < tracks.size(); ++i)
          if (tracks[i].id == id) {
            t = &tracks[i];
            if (!prepared[i] && !PrepareForFragments(tracks[i])) {
              *bad = {"too many samples in fragments", b.at};
              return;
            }
            prepared[i] = true;
          }
        for (const TrackDefaults& x : defaults)
          if (x.id == id) d = x;
        // Without a base of its own a track fragment's data follows the one before
        // it, the first following the moof box (or starting at it, flag 0x20000).
        base = (flags & 0x20000) != 0 ? moofat : dataend;
        if ((flags & 0x1) != 0) base = c.U64();
        if ((flags & 0x2) != 0) c.Skip(4);  // sample description index
        if ((flags & 0x8) != 0) d.duration = c.U32();
        if ((flags & 0x10) != 0) d.size = c.U32();
        if (!c.ok()) {
          *bad = {"tfhd cut short", b.at};
          return;
        }
        next = base;
        seen = true;
      } else if (b.type == Fourcc("trun") && t != nullptr) {
        Cursor c(b.body);
        const bool own = (c.U32() & 0x1) != 0;
        next = ParseTrun(b, own ? base : next, d, *t, bad);
        dataend = next;
      }
      if (bad->what != nullptr) return;
    }
    if (bad->what != nullptr) return;
    if (!seen) {
      *bad = {"traf without tfhd", traf.at};
      return;
    }
  }
}

}  // namespace

int Mp4Reader::Open(const Mp4Io& io) {
  io_ = io;
  tracks_.clear();
  tags_.clear();
  lasttrack_ = -1;
  Refusal bad{nullptr, 0};
  auto refuse = [&](const char* what, uint64_t at) {
    svLog("Mp4Reader %s at %llu", what, static_cast<unsigned long long>(at));
    tracks_.clear();
    tags_.clear();
    return 1;
  };
  if (io.read == nullptr || io.seek == nullptr || io.size < 8) return refuse("file too short", 0);
  const uint64_t filesize = static_cast<uint64_t>(io.size);

  // The top-level boxes: the moov box and, when it announces fragments, the moof boxes
  // after it.
  uint64_t pos = 0;
  std::vector<unsigned char> box;
  std::vector<TrackDefaults> defaults;
  std::vector<bool> prepared;
  bool found = false;
  bool fragmented = false;
  while ((!found || fragmented) && filesize - pos >= 8) {
    unsigned char head[16];
    if (!io.seek(io.user, static_cast<int64_t>(pos)) || io.read(io.user, head, 8) != 8)
      return refuse("read failed", pos);
    uint64_t size = Cursor(Bytes(head, 8)).U32();
    uint32_t type = static_cast<uint32_t>(Cursor(Bytes(head + 4, 4)).U32());
    uint64_t header = 8;
    if (size == 1) {
      if (io.read(io.user, head + 8, 8) != 8) return refuse("box header cut short", pos);
      size = Cursor(Bytes(head + 8, 8)).U64();
      header = 16;
    } else if (size == 0) {
      size = filesize - pos;
    }
    if (size < header) return refuse("box smaller than its header", pos);
    if (size > filesize - pos) {
      // A box running past the end (a cut file) is the last one looked at.
      if (type != Fourcc("moov")) break;
      return refuse("moov box runs past the end of the file", pos);
    }
    const bool moov = type == Fourcc("moov") && !found;
    if (moov || (type == Fourcc("moof") && found)) {
      if (size - header > kMaxMoovBytes) return refuse(moov ? "moov box too large" : "moof box too large", pos);
      box.resize(static_cast<size_t>(size - header));
      if (io.read(io.user, box.data(), box.size()) != box.size()) return refuse("read failed", pos);
      if (moov) {
        BoxWalk walk(Bytes(box), pos + header);
        Box b;
        uint32_t movietimescale = 0;
        while (walk.Next(b, &bad)) {
          if (b.type == Fourcc("trak")) {
            ParseTrak(b.body, walk.bodyat(), tracks_, &bad);
          } else if (b.type == Fourcc("udta")) {
            ParseUdta(b.body, walk.bodyat(), tags_, &bad);
          } else if (b.type == Fourcc("mvhd")) {
            Cursor c(b.body);
            const uint32_t version = c.U8();
            c.Skip(3 + (version == 1 ? 16 : 8));
            movietimescale = c.U32();
          } else if (b.type == Fourcc("mvex")) {
            defaults = ParseMvex(b.body, walk.bodyat());
            fragmented = true;
          }
          if (bad.what != nullptr) break;
        }
        if (bad.what != nullptr) return refuse(bad.what, bad.at);
        // Edit lengths from the movie's time units into each track's, rounded up.
        for (Mp4Track& t : tracks_) {
          if (t.editlength == 0) continue;
          const bool fits = movietimescale != 0 &&
                            t.editlength <= (UINT64_MAX - movietimescale) / (t.timescale + uint64_t{1});
          t.editlength = fits ? (t.editlength * t.timescale + movietimescale - 1) / movietimescale : 0;
        }
        prepared.assign(tracks_.size(), false);
        found = true;
      } else {
        ParseMoof(Bytes(box), pos, pos + header, tracks_, defaults, prepared, &bad);
        if (bad.what != nullptr) return refuse(bad.what, bad.at);
      }
    }
    pos += size;
  }
  if (!found) return refuse("no moov box", pos);
  return 0;
}

int64_t Mp4Reader::SampleDuration(int t, uint64_t s) const {
  if (t < 0 || t >= TrackCount()) return -1;
  const Mp4Track& track = tracks_[static_cast<size_t>(t)];
  if (s >= track.samples) return -1;
  const auto& runs = track.times;
  // Finds the first run that starts after s; the one before it is the only run that can hold s.
  // For runs of 3 and 2 samples, s = 4 lands in the run with first 3, as its second sample.
  auto it = std::upper_bound(runs.begin(), runs.end(), s,
                             [](uint64_t v, const Mp4TimeRun& r) { return v < r.first; });
  if (it == runs.begin()) return -1;
  --it;
  // True for samples past the last run, when the time table is shorter than the size table.
  if (s - it->first >= it->count) return -1;
  return it->delta;
}

int64_t Mp4Reader::SampleTime(int t, uint64_t s) const {
  const int64_t duration = SampleDuration(t, s);
  if (duration < 0) return -1;
  const auto& runs = tracks_[static_cast<size_t>(t)].times;
  auto it = std::upper_bound(runs.begin(), runs.end(), s,
                             [](uint64_t v, const Mp4TimeRun& r) { return v < r.first; });
  --it;
  return static_cast<int64_t>(it->time + (s - it->first) * it->delta);
}

int Mp4Reader::ReadSample(int t, uint64_t s, std::vector<unsigned char>& out) {
  out.clear();
  if (t < 0 || t >= TrackCount()) return 1;
  const Mp4Track& track = tracks_[static_cast<size_t>(t)];
  if (s >= track.samples) return 1;
  const auto& runs = track.chunkruns;
  auto it = std::upper_bound(runs.begin(), runs.end(), s,
                             [](uint64_t v, const Mp4ChunkRun& r) { return v < r.first; });
  if (it == runs.begin()) return 1;
  --it;
  // With a run from sample 10 and chunk 2 at 2 samples per chunk, sample 13 gives k = 3, so chunk
  // 3 and index 1: one sample lies before it in the chunk.
  uint64_t k = s - it->first;
  uint64_t chunk = it->firstchunk + k / it->perchunk;
  if (chunk >= track.chunkoffsets.size()) return 1;
  uint64_t index = k % it->perchunk;
  // s is a valid index here, because track.samples never exceeds the number of listed sizes.
  uint64_t size = track.uniformsize != 0 ? track.uniformsize : track.sizes[s];
  const uint64_t filesize = static_cast<uint64_t>(io_.size);
  if (track.chunkoffsets[chunk] > filesize) return 1;
  uint64_t offset = 0;
  // When samples are read in order, the next one starts where the last ended, which saves adding
  // up the chunk again. This holds only inside one chunk, as the next chunk may lie anywhere.
  if (lasttrack_ == t && lastchunk_ == chunk && lastsample_ + 1 == s) {
    uint64_t prev = track.uniformsize != 0 ? track.uniformsize : track.sizes[s - 1];
    offset = lastoffset_ + prev;
  } else if (track.uniformsize != 0) {
    offset = track.chunkoffsets[chunk] + index * track.uniformsize;
  } else {
    offset = track.chunkoffsets[chunk];
    // Adds the sizes of the samples before s in its chunk, and stops once the sum leaves the file,
    // so it cannot overflow.
    for (uint64_t i = s - index; i < s && offset <= filesize; ++i) offset += track.sizes[i];
  }
  // The order matters: filesize - offset is only valid once offset is known not to exceed
  // filesize.
  if (size > kMaxSampleBytes || offset > filesize || size > filesize - offset) return 1;
  // Kept even if the read below fails, since the position comes from the tables alone.
  lasttrack_ = t;
  lastsample_ = s;
  lastoffset_ = offset;
  lastchunk_ = chunk;
  // A listed size of 0 gives an empty out and the result 0; Mp4Decoder::Decode checks for that
  // itself.
  out.resize(static_cast<size_t>(size));
  if (!io_.seek(io_.user, static_cast<int64_t>(offset))) return 2;
  if (io_.read(io_.user, out.data(), out.size()) != out.size()) return 2;
  return 0;
}
