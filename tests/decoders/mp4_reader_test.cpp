// Our MP4 reader on its own: the sample tables of every MP4 fixture, fragmented ones
// too, against ffprobe's packets (count, sizes, durations and the bytes at each
// packet's position), track and tag information, edit lists and sample times, and
// files that break the box rules, which are refused with a log line and never read out
// of bounds.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "decoder_fixture.h"
#include "decoders/mp4_reader.h"

namespace {

// An Mp4Io over bytes in memory.
struct MemoryIo {
  std::vector<unsigned char> bytes;
  size_t pos = 0;
  Mp4Io io() {
    Mp4Io io;
    io.user = this;
    io.read = [](void* u, void* dst, size_t n) {
      MemoryIo& m = *static_cast<MemoryIo*>(u);
      size_t k = std::min(n, m.bytes.size() - m.pos);
      std::memcpy(dst, m.bytes.data() + m.pos, k);
      m.pos += k;
      return k;
    };
    io.seek = [](void* u, int64_t pos) {
      MemoryIo& m = *static_cast<MemoryIo*>(u);
      if (pos < 0 || static_cast<uint64_t>(pos) > m.bytes.size()) return false;
      m.pos = static_cast<size_t>(pos);
      return true;
    };
    io.size = static_cast<int64_t>(bytes.size());
    return io;
  }
};

struct Packet {
  int64_t duration;
  size_t size;
  size_t pos;
};

std::vector<Packet> Packets(const std::string& file, int stream) {
  std::ifstream in(std::string(SV_MEDIA_DIR) + "/" + file + ".a" + std::to_string(stream) + ".packets");
  EXPECT_TRUE(in.good()) << file;
  std::vector<Packet> out;
  for (std::string line; std::getline(in, line);) {
    Packet p{};
    char c1, c2;
    std::istringstream f(line);
    if (line.rfind("N/A,", 0) == 0) {  // no duration
      p.duration = -1;
      f.ignore(3);
    } else {
      f >> p.duration;
    }
    f >> c1 >> p.size >> c2 >> p.pos;
    out.push_back(p);
  }
  return out;
}

// The offset of the first box of type inside bytes (its size field), or npos.
size_t FindBox(const std::vector<unsigned char>& b, const char* type, size_t from = 0) {
  for (size_t i = from + 4; i + 4 <= b.size(); ++i)
    if (std::memcmp(b.data() + i, type, 4) == 0) return i - 4;
  return std::string::npos;
}

uint32_t Get32(const std::vector<unsigned char>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

class Mp4ReaderTest : public DecoderTest {};

// Every sample of every audio track: ffprobe's count, sizes and durations, and the bytes
// at ffprobe's position.
TEST_F(Mp4ReaderTest, SampleTablesMatchFfprobe) {
  struct Case {
    const char* file;
    int track;   // our track number
    int stream;  // ffprobe's audio stream number
    // ffprobe gives no durations of its own to the packets of fragments (the first
    // "N/A", the last a whole frame): those of the same packets in moov.
    const char* durations = nullptr;
  };
  for (const Case& c : {Case{"sine_44100_2.m4a", 0, 0}, Case{"tagged_44100_1.m4a", 0, 0},
                        Case{"tones_48000_6.mp4", 0, 0}, Case{"sweep60_44100_1.m4a", 0, 0},
                        Case{"twotrack_44100_2.mp4", 0, 0}, Case{"twotrack_44100_2.mp4", 1, 1},
                        Case{"frag_44100_2.m4a", 0, 0, "sine_44100_2.m4a"},
                        Case{"frags_44100_2.m4a", 0, 0, "sine_44100_2.m4a"},
                        Case{"fragmoov_44100_2.m4a", 0, 0, "sine_44100_2.m4a"},
                        Case{"frags60_44100_1.m4a", 0, 0, "sweep60_44100_1.m4a"}}) {
    SCOPED_TRACE(std::string(c.file) + " track " + std::to_string(c.track));
    MemoryIo m{ReadBytes(Media(c.file).path())};
    Mp4Reader r;
    ASSERT_EQ(r.Open(m.io()), 0);
    ASSERT_EQ(r.TrackCount(), 2 - (std::string(c.file).rfind("twotrack", 0) != 0));
    std::vector<Packet> packets = Packets(c.file, c.stream);
    if (c.durations != nullptr) {
      std::vector<Packet> moov = Packets(c.durations, c.stream);
      ASSERT_EQ(moov.size(), packets.size());
      for (size_t i = 0; i < packets.size(); ++i) packets[i].duration = moov[i].duration;
    }
    const Mp4Track& t = r.Track(c.track);
    ASSERT_EQ(t.samples, packets.size());
    std::vector<unsigned char> sample;
    for (size_t i = 0; i < packets.size(); ++i) {
      ASSERT_EQ(r.SampleDuration(c.track, i), packets[i].duration) << i;
      ASSERT_EQ(r.ReadSample(c.track, i, sample), 0) << i;
      ASSERT_EQ(sample.size(), packets[i].size) << i;
      ASSERT_TRUE(std::equal(sample.begin(), sample.end(), m.bytes.begin() + static_cast<long>(packets[i].pos)))
          << i;
    }
    EXPECT_EQ(r.SampleDuration(c.track, packets.size()), -1);
    EXPECT_EQ(r.ReadSample(c.track, packets.size(), sample), 1);
    // Backwards, as a seek reads: the same bytes.
    ASSERT_EQ(r.ReadSample(c.track, packets.size() / 2, sample), 0);
    EXPECT_EQ(sample.size(), packets[packets.size() / 2].size);
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// Track and sound entry information, and the tags.
TEST_F(Mp4ReaderTest, TracksAndTags) {
  MemoryIo m{ReadBytes(Media("twotrack_44100_2.mp4").path())};
  Mp4Reader r;
  ASSERT_EQ(r.Open(m.io()), 0);
  ASSERT_EQ(r.TrackCount(), 2);
  const Mp4Track& mp3 = r.Track(0);
  const Mp4Track& aac = r.Track(1);
  EXPECT_EQ(mp3.type, Mp4TrackType::kAudio);
  EXPECT_EQ(mp3.samplerate, 32000);
  EXPECT_EQ(mp3.objecttype, 0x6B);  // MPEG-1 audio
  EXPECT_TRUE(mp3.config.empty());
  EXPECT_EQ(aac.type, Mp4TrackType::kAudio);
  EXPECT_EQ(aac.id, 2u);
  EXPECT_EQ(aac.timescale, 44100u);
  EXPECT_EQ(aac.samplerate, 44100);
  EXPECT_EQ(aac.channels, 2);
  EXPECT_EQ(aac.objecttype, 0x40);  // MPEG-4 audio
  // LC, 44100 Hz, stereo, then the explicit "no SBR" extension ffmpeg writes.
  ASSERT_GE(aac.config.size(), 2u);
  EXPECT_EQ(aac.config[0], 0x12);
  EXPECT_EQ(aac.config[1], 0x10);
  EXPECT_GT(aac.avgbitrate, 100000u);
  EXPECT_GE(aac.maxbitrate, aac.avgbitrate);

  MemoryIo v{ReadBytes(Media("video.mp4").path())};
  ASSERT_EQ(r.Open(v.io()), 0);
  ASSERT_EQ(r.TrackCount(), 1);
  EXPECT_EQ(r.Track(0).type, Mp4TrackType::kVideo);
  EXPECT_TRUE(r.Track(0).config.empty());

  MemoryIo tagged{ReadBytes(Media("tagged_44100_1.m4a").path())};
  ASSERT_EQ(r.Open(tagged.io()), 0);
  std::vector<std::pair<std::string, std::string>> tags;
  for (const Mp4Tag& tag : r.Tags()) tags.emplace_back(tag.name, tag.value);
  for (const auto& want : {std::pair<std::string, std::string>{"title", "Tagged Title"},
                           {"artist", "Tag Artist"}, {"album", "Tag Album"}})
    EXPECT_NE(std::find(tags.begin(), tags.end(), want), tags.end()) << want.first;
}

// The first edit of the edit list, in the track's units: where the sound starts and how
// long it lasts (the movie's milliseconds rounded up to samples); none in fragments.
TEST_F(Mp4ReaderTest, EditListsAndSampleTimes) {
  struct Case {
    const char* file;
    int64_t start;
    uint64_t length;
  };
  for (const Case& c : {Case{"sine_44100_2.m4a", 1024, 44100}, Case{"edit2112_44100_2.m4a", 2112, 44100},
                        Case{"sweep60_44100_1.m4a", 1024, 2646000}, Case{"frags_44100_2.m4a", -1, 0}}) {
    SCOPED_TRACE(c.file);
    MemoryIo m{ReadBytes(Media(c.file).path())};
    Mp4Reader r;
    ASSERT_EQ(r.Open(m.io()), 0);
    EXPECT_EQ(r.Track(0).editstart, c.start);
    EXPECT_EQ(r.Track(0).editlength, c.length);
    // Every sample starts where the one before it ends.
    int64_t at = 0;
    for (uint64_t s = 0; s < r.Track(0).samples; ++s) {
      ASSERT_EQ(r.SampleTime(0, s), at) << s;
      at += r.SampleDuration(0, s);
    }
    EXPECT_EQ(r.SampleTime(0, r.Track(0).samples), -1);
  }
}

// Fragments that break the rules are refused like moov; a fragment cut at the end of the
// file is not read (its samples are missing).
TEST_F(Mp4ReaderTest, BrokenFragments) {
  const std::vector<unsigned char> good = ReadBytes(Media("frags_44100_2.m4a").path());
  const size_t moof = FindBox(good, "moof");
  const size_t tfhd = FindBox(good, "tfhd", moof);
  const size_t trun = FindBox(good, "trun", moof);
  const size_t moof2 = FindBox(good, "moof", moof + 8);
  ASSERT_NE(moof2, std::string::npos);
  MemoryIo whole{good};
  Mp4Reader r;
  ASSERT_EQ(r.Open(whole.io()), 0);
  const uint64_t samples = r.Track(0).samples;
  auto with = [&](size_t at, uint32_t v) {
    std::vector<unsigned char> b = good;
    Put32(b, at, v);
    return b;
  };
  ASSERT_EQ(Get32(good, trun + 8) & 0x1, 1u);  // the run has a data offset
  std::vector<unsigned char> many = with(trun + 8, 0x1);
  Put32(many, trun + 12, 1u << 25);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    std::string line;  // empty: opened, with fewer samples
  };
  std::vector<Case> cases = {
      {"trun count beyond its box", with(trun + 12, 0x10000000),
       "Mp4Reader trun entries run past the box at " + std::to_string(trun)},
      {"tfhd cut short", with(tfhd, 12), "Mp4Reader tfhd cut short at " + std::to_string(tfhd)},
      {"a run of 2^25 samples of the default size", many, "Mp4Reader too many samples in fragments at " + std::to_string(trun)},
      {"traf larger than moof", with(moof + 24, Get32(good, moof)),
       "Mp4Reader box does not fit in its parent at " + std::to_string(moof + 24)},
      {"cut inside the second moof", std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(moof2 + 40)),
       ""},
      {"fragment of another track", with(tfhd + 12, 7), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLog();
    MemoryIo m{c.bytes};
    if (c.line.empty()) {
      ASSERT_EQ(r.Open(m.io()), 0);
      EXPECT_LT(r.Track(0).samples, samples);
      EXPECT_EQ(LogMessages(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(r.Open(m.io()), 1);
      EXPECT_EQ(r.TrackCount(), 0);
      EXPECT_EQ(LogMessages(), std::vector<std::string>{c.line});
    }
  }
}

// Files that break the rules: each is refused with its line, and none is read outside
// its bytes (the sanitizers watch).
TEST_F(Mp4ReaderTest, BrokenFilesAreRefused) {
  const std::vector<unsigned char> good = ReadBytes(Media("sine_44100_2.m4a").path());
  const size_t moov = FindBox(good, "moov");
  const size_t stsz = FindBox(good, "stsz", moov);
  const size_t stco = FindBox(good, "stco", moov);
  const size_t stsc = FindBox(good, "stsc", moov);
  const size_t trak = FindBox(good, "trak", moov);
  ASSERT_NE(stsz, std::string::npos);
  ASSERT_NE(stco, std::string::npos);
  ASSERT_NE(stsc, std::string::npos);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    std::string line;
  };
  auto with = [&](size_t at, uint32_t v) {
    std::vector<unsigned char> b = good;
    Put32(b, at, v);
    return b;
  };
  std::vector<Case> cases = {
      {"moov larger than the file", with(moov, static_cast<uint32_t>(good.size())),
       "Mp4Reader moov box runs past the end of the file at " + std::to_string(moov)},
      {"trak larger than moov", with(trak, Get32(good, moov) + 8),
       "Mp4Reader box does not fit in its parent at " + std::to_string(trak)},
      {"box smaller than its header", with(trak, 4),
       "Mp4Reader box does not fit in its parent at " + std::to_string(trak)},
      {"stsz count beyond its box", with(stsz + 16, 0x40000000),
       "Mp4Reader stsz entries run past the box at " + std::to_string(stsz)},
      {"stco count beyond its box", with(stco + 12, 0xFFFFFFFF),
       "Mp4Reader chunk offsets run past the box at " + std::to_string(stco)},
      {"stsc chunk number 0", with(stsc + 16, 0),
       "Mp4Reader stsc chunk numbers out of order at " + std::to_string(stsc)},
      {"cut inside moov", std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(moov + 100)),
       "Mp4Reader moov box runs past the end of the file at " + std::to_string(moov)},
      {"no moov", std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(moov)),
       "Mp4Reader no moov box at " + std::to_string(moov)},
      {"too short", {0, 0, 0}, "Mp4Reader file too short at 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLog();
    MemoryIo m{c.bytes};
    Mp4Reader r;
    EXPECT_EQ(r.Open(m.io()), 1);
    EXPECT_EQ(r.TrackCount(), 0);
    EXPECT_EQ(LogMessages(), std::vector<std::string>{c.line});
  }
}

// Tables that only disagree are cut to what they agree on, and a sample whose offset
// lies outside the file is not read.
TEST_F(Mp4ReaderTest, DisagreeingTablesAreCut) {
  const std::vector<unsigned char> good = ReadBytes(Media("sine_44100_2.m4a").path());
  const size_t moov = FindBox(good, "moov");
  const size_t stco = FindBox(good, "stco", moov);
  const size_t stsc = FindBox(good, "stsc", moov);
  // The single chunk run: 45 samples would need more samples per chunk than it has.
  ASSERT_EQ(Get32(good, stco + 12), 1u);
  std::vector<unsigned char> fewer = good;
  Put32(fewer, stsc + 20, 10);  // samples per chunk of the only run
  MemoryIo m{fewer};
  Mp4Reader r;
  ASSERT_EQ(r.Open(m.io()), 0);
  EXPECT_EQ(r.Track(0).samples, 10u);

  std::vector<unsigned char> away = good;
  Put32(away, stco + 16, static_cast<uint32_t>(good.size() - 10));  // the chunk at the end
  MemoryIo a{away};
  ASSERT_EQ(r.Open(a.io()), 0);
  std::vector<unsigned char> sample;
  EXPECT_EQ(r.ReadSample(0, 0, sample), 1);
  EXPECT_EQ(r.ReadSample(0, 44, sample), 1);
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

}  // namespace
