// Makes the corrupt corpus: damaged forms of good songs, for the test that every player
// survives them (tests/decoders/corrupt_media_test.cpp).
//
//   sv_corrupt_media OUTDIR GOOD... [--keep DAMAGED...]
//
// For each good song OUTDIR gets its damaged variants (all derived deterministically);
// the damaged songs after --keep (found by other means and kept in the source tree) are
// copied in as they are, each expected to be logged. OUTDIR/corrupt.tsv lists them all,
// one line each, written last:
//
//   file  expect
//
// expect "log": the player must log a line for it (refused, or damage it detects);
// "any": it may play what it can without a word (damage inside the audio data).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Made {
  std::string file;
  std::string expect;
};

std::string g_out;
std::vector<Made> g_made;

Bytes Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& name, const Bytes& bytes, const char* expect) {
  std::ofstream out(g_out + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  g_made.push_back({name, expect});
}

// A repeatable pseudo-random sequence (the same corpus on every run).
uint32_t g_seed = 13;
uint32_t Next() {
  g_seed = g_seed * 1664525u + 1013904223u;
  return g_seed >> 8;
}

void PutLe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The offset of RIFF chunk id in a WAV file, or 0.
size_t WavChunk(const Bytes& b, const char* id) {
  for (size_t at = 12; at + 8 <= b.size();) {
    if (std::memcmp(&b[at], id, 4) == 0) return at;
    uint32_t size = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | static_cast<uint32_t>(b[at + 7]) << 24;
    at += 8 + size + (size & 1);
  }
  return 0;
}

// Ogg pages: CRC of a page (the checksum field taken as zero) and the page offsets.
uint32_t OggCrc(const uint8_t* p, size_t n) {
  static uint32_t table[256];
  if (table[1] == 0)
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      table[i] = r;
    }
  uint32_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = (i >= 22 && i < 26) ? 0 : p[i];
    crc = (crc << 8) ^ table[((crc >> 24) & 0xff) ^ x];
  }
  return crc;
}
std::vector<size_t> OggPages(const Bytes& b) {
  std::vector<size_t> pages;
  for (size_t at = 0; at + 27 <= b.size() && std::memcmp(&b[at], "OggS", 4) == 0;) {
    size_t n = b[at + 26];
    size_t body = 0;
    for (size_t i = 0; i < n && at + 27 + i < b.size(); ++i) body += b[at + 27 + i];
    pages.push_back(at);
    at += 27 + n + body;
  }
  return pages;
}
// The size of the page at at; SIZE_MAX for a page cut short.
size_t OggPageSize(const Bytes& b, size_t at) {
  if (at + 27 > b.size() || at + 27 + b[at + 26] > b.size()) return SIZE_MAX;
  size_t n = b[at + 26], body = 0;
  for (size_t i = 0; i < n; ++i) body += b[at + 27 + i];
  return 27 + n + body;
}
void OggFixCrc(Bytes& b, size_t at) {
  size_t size = OggPageSize(b, at);
  if (size == SIZE_MAX || at + size > b.size()) return;
  PutLe32(b, at + 22, OggCrc(&b[at], size));
}

void Generic(const std::string& base, const std::string& ext, const Bytes& good) {
  Write(base + ".empty" + ext, {}, "log");
  Write(base + ".trunc20" + ext, Bytes(good.begin(), good.begin() + std::min<size_t>(20, good.size())), "log");
  Write(base + ".trunchalf" + ext, Bytes(good.begin(), good.begin() + good.size() / 2), "any");
  Bytes zero = good;
  std::fill(zero.begin(), zero.begin() + std::min<size_t>(64, zero.size()), 0);
  // An MPEG stream has no file header: without its first frame it plays from the next.
  Write(base + ".zerohead" + ext, zero, ext == ".mp3" ? "any" : "log");
  Bytes random(2000);
  for (uint8_t& x : random) x = static_cast<uint8_t>(Next());
  Write(base + ".random" + ext, random, "log");
  for (int k = 0; k < 4; ++k) {
    Bytes flip = good;
    for (int i = 0; i < 8; ++i) flip[Next() % flip.size()] ^= static_cast<uint8_t>(1 << (Next() % 8));
    Write(base + ".flip" + std::to_string(k) + ext, flip, "any");
  }
}

void Wav(const std::string& base, const Bytes& good) {
  size_t fmt = WavChunk(good, "fmt ");
  size_t data = WavChunk(good, "data");
  if (fmt == 0 || data == 0) return;
  Bytes slow = good;
  PutLe32(slow, fmt + 12, 1);  // 1 Hz
  Write(base + ".rate1hz.wav", slow, "log");
  Bytes fast = good;
  PutLe32(fast, fmt + 12, 400000);
  Write(base + ".rate400k.wav", fast, "log");
  Bytes huge = good;
  PutLe32(huge, data + 4, 0xFFFFFFFFu);
  Write(base + ".datahuge.wav", huge, "any");
  Bytes none = good;
  PutLe32(none, data + 4, 0);
  Write(base + ".datazero.wav", none, "any");
  Bytes channels = good;
  channels[fmt + 10] = 0;
  channels[fmt + 11] = 0;
  Write(base + ".channels0.wav", channels, "log");
}

void Flac(const std::string& base, const Bytes& good) {
  if (good.size() < 42 || std::memcmp(good.data(), "fLaC", 4) != 0) return;
  Bytes maxblock = good;  // STREAMINFO: maximum block size 0, which flac -t accepts
  maxblock[10] = 0;
  maxblock[11] = 0;
  Write(base + ".maxblock0.flac", maxblock, "any");
  Bytes slow = good;  // STREAMINFO: sample rate 1 Hz (20 bits from byte 18)
  slow[18] = 0;
  slow[19] = 0;
  slow[20] = static_cast<uint8_t>((slow[20] & 0x0f) | 0x10);
  Write(base + ".rate1hz.flac", slow, "log");
  Bytes frames = good;  // damaged frames after the metadata
  for (size_t at = frames.size() / 3; at < frames.size() / 3 + 200 && at < frames.size(); ++at)
    frames[at] = static_cast<uint8_t>(Next());
  Write(base + ".badframes.flac", frames, "any");
}

void Ogg(const std::string& base, const Bytes& good) {
  std::vector<size_t> pages = OggPages(good);
  if (pages.size() < 4) return;
  Bytes back = good;  // a late page's granule position before an earlier one
  size_t late = pages[pages.size() - 2];
  for (int i = 0; i < 8; ++i) back[late + 6 + i] = i == 0 ? 1 : 0;
  OggFixCrc(back, late);
  Write(base + ".granuleback.ogg", back, "any");
  Bytes chained = good;  // a second link whose headers end early
  Bytes link(good.begin(), good.begin() + static_cast<long>(pages[2] + 40));
  for (size_t at : OggPages(link)) {
    link[at + 14] ^= 0x5a;  // another serial number
    OggFixCrc(link, at);
  }
  chained.insert(chained.end(), link.begin(), link.end());
  Write(base + ".chainedbroken.ogg", chained, "log");
  Bytes setup = good;  // one byte of the setup header changed, its CRC made right
  size_t at = pages[1];
  size_t size = OggPageSize(setup, at);
  setup[at + size - 40] ^= 0x10;
  OggFixCrc(setup, at);
  Write(base + ".setupflip.ogg", setup, "any");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTDIR GOOD...\n", argv[0]);
    return 2;
  }
  g_out = argv[1];
  bool keep = false;
  for (int i = 2; i < argc; ++i) {
    std::string path = argv[i];
    if (path == "--keep") {
      keep = true;
      continue;
    }
    Bytes good = Read(path);
    if (good.empty()) {
      std::fprintf(stderr, "sv_corrupt_media: cannot read '%s'\n", path.c_str());
      return 1;
    }
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string ext = name.substr(name.find_last_of('.'));
    std::string base = name.substr(0, name.size() - ext.size());
    if (keep) {
      Write(name, good, "log");
      continue;
    }
    Generic(base, ext, good);
    if (ext == ".wav") Wav(base, good);
    if (ext == ".flac") Flac(base, good);
    if (ext == ".ogg") Ogg(base, good);
  }
  std::ofstream tsv(g_out + "/corrupt.tsv", std::ios::trunc);
  for (const Made& m : g_made) tsv << m.file << '\t' << m.expect << '\n';
  return 0;
}
