// Shared pieces of the decoder tests: a fresh home folder with the log in it, a song
// memory the tests fill, and the generated media (tests/media) with its reference PCM.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "core/decode_session.h"
#include "core/player_state.h"
#include "core/song_types.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "support/log_lines.h"
#include "settings/settings_record.h"
#include "support/temp_home.h"

// ---- Files ----------------------------------------------------------------------------------

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// ---- Sessions ------------------------------------------------------------------------------

// Sets session s up for the song at path as its owner does before the decode starts: the
// type from the name, the song read from disk (fromfile 1) or from its bytes, which are
// read into bytes (they must stay there until the decode has ended).
inline void ReadySession(DecodeSession& s, const std::string& path, int fromfile,
                         std::vector<unsigned char>& bytes) {
  std::snprintf(s.path, sizeof s.path, "%s", path.c_str());
  s.type = GetSongType(s.path);
  s.fromfile = fromfile;
  if (fromfile == 0) bytes = ReadBytes(path);
  s.memory = fromfile == 0 ? std::span<const unsigned char>(bytes) : std::span<const unsigned char>{};
}

// ---- Song memory -----------------------------------------------------------------------------

// Songs loaded back to back into one buffer, published in the loaded-group table the
// way the song buffer manager does it. The table is emptied again when the object goes.
class SongMemory {
 public:
  SongMemory() = default;
  ~SongMemory() { g_nloaded = 0; }
  SongMemory(const SongMemory&) = delete;
  SongMemory& operator=(const SongMemory&) = delete;

  // Adds a song under path (its bytes given, or read from file) and publishes the table.
  void Add(const std::string& path, const std::vector<unsigned char>& bytes) {
    paths_.push_back(path);
    starts_.push_back(buffer_.size());
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    Publish();
  }
  void AddString(const std::string& path, const std::string& bytes) {
    Add(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
  }
  void AddFile(const std::string& path) { Add(path, ReadBytes(path)); }

 private:
  void Publish() {
    g_nloaded = static_cast<int32_t>(paths_.size());
    for (size_t i = 0; i < paths_.size(); ++i) {
      std::snprintf(g_loadedpaths[i], kPathCapacity, "%s", paths_[i].c_str());
      g_songmemptr[i] = buffer_.data() + starts_[i];
    }
    g_songmemptr[paths_.size()] = buffer_.data() + buffer_.size();
  }

  std::vector<unsigned char> buffer_;
  std::vector<std::string> paths_;
  std::vector<size_t> starts_;
};

// ---- The log -----------------------------------------------------------------------------------

// A fresh home folder holding the log, logging on without limits.
class DecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svLocksSetDir(home_.path());
    svLogSetPath(home_ / "svLog.txt");
    svLogSetInstance(1);
    g_sets.logflags = 0;  // logging on, no limits
    g_logoff = 0;
    g_stopall = 0;
    svLogClear();
  }

  void ClearLog() const { svLogClear(); }

  TempHome home_;
};

// ---- The generated media -------------------------------------------------------------------------

// One line of fixtures.tsv.
struct MediaFixture {
  std::string file;       // the song's file name in the media folder
  std::string reference;  // its reference PCM: s32le, all channels interleaved
  int32_t rate = 0;
  int32_t channels = 0;
  int32_t bits = 0;       // sample width of the file, 0 for compressed forms
  int64_t frames = 0;     // frames of the reference
  std::string use;        // "play", "refuse" or "lossy"

  std::string path() const { return std::string(SV_MEDIA_DIR) + "/" + file; }
};

inline std::vector<MediaFixture> MediaFixtures() {
  std::vector<MediaFixture> out;
  std::ifstream in(std::string(SV_MEDIA_DIR) + "/fixtures.tsv");
  EXPECT_TRUE(in.good()) << "the test media were not made (target sonivar_media)";
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    MediaFixture f;
    fields >> f.file >> f.reference >> f.rate >> f.channels >> f.bits >> f.frames >> f.use;
    out.push_back(f);
  }
  return out;
}

inline MediaFixture Media(const std::string& file) {
  for (const MediaFixture& f : MediaFixtures())
    if (f.file == file) return f;
  ADD_FAILURE() << "no fixture " << file;
  return {};
}

// The 16-bit samples the player must produce for f: the top 16 bits of the reference,
// mono or the first two channels.
inline std::vector<int16_t> Expected16(const MediaFixture& f) {
  std::vector<unsigned char> raw = ReadBytes(std::string(SV_MEDIA_DIR) + "/" + f.reference);
  std::vector<int32_t> s32(raw.size() / 4);
  if (!s32.empty()) std::memcpy(s32.data(), raw.data(), s32.size() * 4);
  int keep = f.channels == 1 ? 1 : 2;
  std::vector<int16_t> out;
  out.reserve(static_cast<size_t>(f.frames) * keep);
  for (int64_t i = 0; i < f.frames; ++i)
    for (int c = 0; c < keep; ++c)
      out.push_back(static_cast<int16_t>(s32[static_cast<size_t>(i * f.channels + c)] >> 16));
  return out;
}
