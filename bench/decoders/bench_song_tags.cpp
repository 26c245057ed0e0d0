// Reading the tags of songs with huge tags: an MP3 whose ID3v2 tag holds many small
// TXXX frames, one with as many TIT3 frames, and a FLAC file with many Vorbis comments,
// each at three sizes, through ReadSongMetadata from the file and from the song's
// bytes in memory. Prints the milliseconds of each read and the milliseconds per 1000
// frames, so that a read that grows faster than the tag shows.
//
//   sonivar_bench_song_tags [frames of the largest MP3, default 100000]
//
// The FLAC files hold five times the MP3's count of comments.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decoders/replay_gain.h"
#include "decoders/song_metadata_reader.h"

namespace {

void PutBe(std::string& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void PutLe(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void PutSyncsafe(std::string& out, uint32_t v) {
  for (int shift : {21, 14, 7, 0}) out.push_back(static_cast<char>((v >> shift) & 0x7f));
}

void Id3Frame(std::string& out, const char* id, const std::string& payload) {
  out += id;
  PutSyncsafe(out, static_cast<uint32_t>(payload.size()));
  out += std::string(2, '\0');
  out += payload;
}

// An MP3 of a few silent frames behind an ID3v2.4 tag of a title, an artist and count
// frames of id (TXXX: each of its own description).
std::string Mp3(const char* id, int count) {
  std::string frames;
  Id3Frame(frames, "TIT2", "\x03Title");
  Id3Frame(frames, "TPE1", "\x03" "Artist");
  const std::string txxx = "TXXX";
  for (int i = 0; i < count; ++i)
    Id3Frame(frames, id, txxx == id ? "\x03note" + std::to_string(i) + '\0' + "value"
                                    : "\x03part " + std::to_string(i));
  std::string out = "ID3";
  out += std::string("\x04\x00\x00", 3);
  PutSyncsafe(out, static_cast<uint32_t>(frames.size()));
  out += frames;
  for (int i = 0; i < 20; ++i) {
    out += std::string("\xff\xfb\x90\x64", 4);
    out += std::string(413, '\0');
  }
  return out;
}

// A FLAC file's metadata (STREAMINFO and a Vorbis comment block of a title, an artist
// and count comments) and a frame's first bytes.
std::string Flac(int count) {
  std::vector<std::string> comments = {"TITLE=Title", "ARTIST=Artist"};
  for (int i = 0; i < count; ++i) comments.push_back("NOTE" + std::to_string(i) + "=value");
  std::string vc;
  PutLe(vc, 1);
  vc += "x";
  PutLe(vc, static_cast<uint32_t>(comments.size()));
  for (const std::string& c : comments) {
    PutLe(vc, static_cast<uint32_t>(c.size()));
    vc += c;
  }
  std::string info;
  PutBe(info, 4096, 2);
  PutBe(info, 4096, 2);
  PutBe(info, 0, 3);
  PutBe(info, 0, 3);
  info += std::string("\x0a\xc4\x42\xf0", 4);  // 44100 Hz, 2 channels, 16 bits
  info += std::string(4 + 16, '\0');
  std::string out = "fLaC";
  out.push_back('\0');
  PutBe(out, static_cast<uint32_t>(info.size()), 3);
  out += info;
  out.push_back('\x84');  // the last block: the comments
  PutBe(out, static_cast<uint32_t>(vc.size()), 3);
  out += vc;
  out += std::string("\xff\xf8", 2);
  out += std::string(100, '\0');
  return out;
}

double Milliseconds(const std::string& path, bool memory, std::string* title) {
  std::vector<unsigned char> bytes;
  if (memory) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ReplayGainInfo gain;
  const auto start = std::chrono::steady_clock::now();
  const SongMetadata meta = ReadSongMetadata(path.c_str(), bytes, &gain);
  const auto end = std::chrono::steady_clock::now();
  *title = meta.artist + " - " + meta.title;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int most = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (most <= 0) {
    std::fprintf(stderr, "usage: sonivar_bench_song_tags [frames, default 100000]\n");
    return 2;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sv_bench_tags_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Kind {
    const char* name;
    int scale;
    std::string (*make)(int);
  };
  const Kind kinds[] = {
      {"MP3 TXXX", 1, [](int n) { return Mp3("TXXX", n); }},
      {"MP3 TIT3", 1, [](int n) { return Mp3("TIT3", n); }},
      {"FLAC comments", 5, [](int n) { return Flac(n); }},
  };
  std::printf("%-14s %8s  %10s %10s  %12s\n", "song", "frames", "file ms", "memory ms",
              "ms/1000 fr.");
  for (const Kind& k : kinds) {
    for (int n : {most / 4, most / 2, most}) {
      const int count = n * k.scale;
      const std::string path = (dir / "song").string() + (k.scale == 5 ? ".flac" : ".mp3");
      std::ofstream(path, std::ios::binary) << k.make(count);
      std::string title;
      const double file = Milliseconds(path, false, &title);
      const double memory = Milliseconds(path, true, &title);
      std::printf("%-14s %8d  %10.1f %10.1f  %12.3f  %s\n", k.name, count, file, memory,
                  file / count * 1000.0, title.c_str());
      std::fflush(stdout);
    }
  }
  std::filesystem::remove_all(dir);
  return 0;
}
