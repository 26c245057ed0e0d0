// Decoding speed of the players next to a reference decoder, both sides timed the same
// way: each as a whole process, start-up included. The player's side is
// sonivar_decode_null (built beside this program), which plays the song through its play
// function, from disk or from the song memory, into the output stage with a sound device
// that takes every block at once; the reference writes the same song as raw 16-bit
// samples into /dev/null: sox for 16- and 24-bit WAV (sox's own null output, "sox file
// -n", stops after the header without reading the samples, so it is no measure), faad
// for raw AAC (ADTS) and M4A, ffmpeg -f s16le for WMA 2, mpg123 for MP3, oggdec for Ogg
// Vorbis and flac -d for FLAC. The sides take turns (disk, memory, reference, ...)
// after a warm-up round that is not counted (bench/timing.h). Prints each side's median
// wall time and spread, x realtime (seconds of sound per second of the median) and the
// ratio of the reference's median to the player's.
//
// After the warm-up the work is checked, untimed: the player's run once more with a
// checksum of the samples it sent to the device, the reference's into a file. Where the
// decoders agree (WAV 16-bit, raw AAC, WMA, Ogg Vorbis, FLAC) the lengths and the checksums must
// be equal; elsewhere the player must have sent at least 95 % of the sound, and the two
// lengths are printed. A failed check ends the format with FAILED and exit status 1.
//
//   sonivar_bench_decoders [seconds of sound, default 300] [formats, e.g. "mp3,flac"]
//                          [rounds, default 5]
//
// formats: the file extensions to run (wav, aac, m4a, wma, mp3, ogg, flac); all when
// left out or "all".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/run_tool.h"
#include "bench/timing.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kFnvStart = 0xCBF29CE484222325ull;

// What a side's check run found: bytes of samples and their FNV-1a hash.
struct Samples {
  uint64_t bytes = 0;
  uint64_t hash = 0;
};

// The length and hash of a file of raw samples; false when it cannot be read.
bool HashFile(const std::string& path, Samples* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  uint64_t hash = kFnvStart;
  uint64_t bytes = 0;
  std::vector<char> buf(1 << 16);
  while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
    const auto n = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(buf[i])) * 0x100000001B3ull;
    bytes += n;
  }
  out->bytes = bytes;
  out->hash = hash;
  return true;
}

// One format's song, its reference decoder and what the check asks.
struct Case {
  std::string title;
  std::string path;
  std::vector<std::string> reference;  // "%" is the song, "@" the output file
  std::string refname;
  uint64_t frames = 0;                 // the song's frames when known exactly, else 0
  bool agree = false;                  // the player and the reference give the same samples
};

std::vector<std::string> Substituted(std::vector<std::string> args, const std::string& song,
                                     const std::string& output) {
  for (std::string& a : args) {
    if (a == "%") a = song;
    if (a == "@") a = output;
  }
  return args;
}

// The check after the warm-up: the player's samples (one more run with --checksum) next
// to the reference's (written to a file). True when they pass.
bool CheckSamples(const std::string& player, const Case& c, double seconds, const std::string& dir) {
  std::string line;
  Samples ours;
  if (!bench::Capture({player, "--checksum", c.path}, &line) ||
      std::sscanf(line.c_str(), "%llu %llx", reinterpret_cast<unsigned long long*>(&ours.bytes),
                  reinterpret_cast<unsigned long long*>(&ours.hash)) != 2) {
    std::printf("  check: the player's checksum run failed\n");
    return false;
  }
  const std::string file = dir + "/reference.raw";
  Samples ref;
  const bool refok = bench::Run(Substituted(c.reference, c.path, file)) && HashFile(file, &ref);
  fs::remove(file);
  if (!refok) {
    std::printf("  check: the reference's run into a file failed\n");
    return false;
  }
  const bool samehash = ours.bytes == ref.bytes && ours.hash == ref.hash;
  std::printf("  check: player %llu bytes (checksum %016llx), %s %llu bytes: %s\n",
              static_cast<unsigned long long>(ours.bytes), static_cast<unsigned long long>(ours.hash),
              c.refname.c_str(), static_cast<unsigned long long>(ref.bytes),
              samehash ? "the same samples" : "the samples differ");
  if (c.frames != 0 && ours.bytes != c.frames * 4) {
    std::printf("  check: the player's length is not the song's %llu frames\n",
                static_cast<unsigned long long>(c.frames));
    return false;
  }
  if (c.agree && !samehash) return false;
  if (ours.bytes < static_cast<uint64_t>(seconds * 44100 * 0.95) * 4) {
    std::printf("  check: less than 95 %% of the sound reached the device\n");
    return false;
  }
  return true;
}

// The three sides of one format, alternated; false when a run or the check failed.
bool Measure(const std::string& player, const Case& c, double seconds, int rounds,
             const std::string& dir) {
  bench::ChildSetup quiet;
  quiet.out = "/dev/null";
  std::vector<bench::Side> sides(3);
  sides[0].name = "player from disk";
  sides[0].run = [&] { return bench::Run({player, c.path}, quiet); };
  sides[0].after = [&](bool warmup) { return !warmup || CheckSamples(player, c, seconds, dir); };
  sides[1].name = "player from memory";
  sides[1].run = [&] { return bench::Run({player, "--memory", c.path}, quiet); };
  sides[2].name = c.refname;
  const std::vector<std::string> reference = Substituted(c.reference, c.path, "/dev/null");
  sides[2].run = [&] { return bench::Run(reference); };
  std::printf("%s stereo 44100 Hz, %.0f s of sound, whole processes, %d rounds after a warm-up:\n",
              c.title.c_str(), seconds, rounds);
  const bool ok = bench::TimeAlternated(sides, rounds);
  if (!ok) {
    std::printf("  FAILED\n");
    return false;
  }
  std::vector<bench::Spread> spreads;
  for (const bench::Side& side : sides) {
    spreads.push_back(bench::SpreadOf(side.seconds));
    std::printf("  %-20s: %s, %7.1f x realtime\n", side.name.c_str(),
                bench::FormatSpread(spreads.back()).c_str(), seconds / spreads.back().median);
  }
  for (int i = 0; i < 2; ++i)
    std::printf("  %s is %.2f x as fast as %s\n", sides[i].name.c_str(),
                spreads[2].median / spreads[i].median, c.refname.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 300.0;
  if (seconds <= 0) seconds = 300.0;
  std::string only;  // ",mp3,flac," or empty for all
  if (argc > 2 && std::string(argv[2]) != "all") only.append(",").append(argv[2]).append(",");
  const int rounds = bench::ArgOr(argc, argv, 3, 5);
  auto wanted = [&](const std::string& extension) {
    return only.empty() || only.find("," + extension + ",") != std::string::npos;
  };
  std::error_code ec;
  const std::string player = (fs::read_symlink("/proc/self/exe", ec).parent_path() / "sonivar_decode_null").string();
  if (ec || access(player.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "%s is missing: build the target sonivar_decode_null\n", player.c_str());
    return 1;
  }
  std::string dir = (fs::temp_directory_path() / "svbench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }

  std::vector<Case> cases;
  for (int bits : {16, 24}) {
    if (!wanted("wav")) break;
    std::string path = dir + "/bench_s" + std::to_string(bits) + ".wav";
    if (!bench::Run({"sox", "-R", "-D", "-n", "-r", "44100", "-c", "2", "-b", std::to_string(bits),
                     path, "synth", std::to_string(seconds), "sine", "440", "sine", "1000", "vol",
                     "0.5"})) {
      std::fprintf(stderr, "sox could not make %s\n", path.c_str());
      return 1;
    }
    cases.push_back({"WAV " + std::to_string(bits) + "-bit", path,
                     {"sox", "-q", "-D", "%", "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "@"},
                     "sox", static_cast<uint64_t>(seconds * 44100 + 0.5), bits == 16});
  }

  // The compressed formats, made by ffmpeg from a sweep with noise (so every band has
  // something to code), each next to its reference decoder.
  struct Format {
    const char* title;
    const char* file;
    std::vector<std::string> encode;     // ffmpeg's options for the file
    std::vector<std::string> reference;  // the reference's command
    const char* refname;
    bool agree;
  };
  const Format formats[] = {
      {"AAC (ADTS) 128 kbit/s", "bench.aac", {"-c:a", "aac", "-b:a", "128k", "-f", "adts"},
       {"faad", "-q", "-f", "2", "-o", "@", "%"}, "faad", true},
      {"M4A (AAC) 128 kbit/s", "bench.m4a", {"-c:a", "aac", "-b:a", "128k"},
       {"faad", "-q", "-f", "2", "-o", "@", "%"}, "faad", false},
      {"WMA 2 128 kbit/s", "bench.wma", {"-c:a", "wmav2", "-b:a", "128k"},
       {"ffmpeg", "-nostdin", "-loglevel", "error", "-i", "%", "-f", "s16le", "-y", "@"},
       "ffmpeg -f s16le", true},
      {"MP3 128 kbit/s", "bench.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"},
       {"mpg123", "-q", "-O", "@", "%"}, "mpg123", false},
      {"Ogg Vorbis q4", "bench.ogg", {"-c:a", "libvorbis", "-q:a", "4"},
       {"oggdec", "-Q", "-R", "-o", "@", "%"}, "oggdec", true},
      {"FLAC", "bench.flac", {"-c:a", "flac", "-sample_fmt", "s16"},
       {"flac", "-d", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed", "-o",
        "@", "%"},
       "flac -d", true},
  };
  const std::string wav = dir + "/bench_src.wav";
  bool made = false;
  for (const Format& f : formats) {
    if (!wanted(fs::path(f.file).extension().string().substr(1))) continue;
    if (!made && !bench::Run({"sox", "-R", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav,
                              "synth", std::to_string(seconds), "sine", "100-8000", "whitenoise",
                              "vol", "0.3"})) {
      std::fprintf(stderr, "sox could not make %s\n", wav.c_str());
      return 1;
    }
    made = true;
    std::string path = dir + "/" + f.file;
    std::vector<std::string> encode = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", wav};
    encode.insert(encode.end(), f.encode.begin(), f.encode.end());
    encode.push_back(path);
    if (!bench::Run(encode)) {
      std::fprintf(stderr, "ffmpeg could not make %s\n", path.c_str());
      return 1;
    }
    cases.push_back({f.title, path, f.reference, f.refname, 0, f.agree});
  }

  int status = 0;
  for (const Case& c : cases)
    if (!Measure(player, c, seconds, rounds, dir)) status = 1;
  fs::remove_all(dir);
  return status;
}
