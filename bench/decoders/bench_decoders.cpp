// Decoding speed of the players: each song played through its play function, from disk
// and from the song memory, into the output stage with a sound device that takes every
// block at once, next to a reference decoder writing the same song as raw 16-bit
// samples into /dev/null: sox for 16- and 24-bit WAV (sox's own null output, "sox file
// -n", stops after the header without reading the samples, so it is no measure), faad
// for raw AAC (ADTS) and M4A, ffmpeg -f s16le for WMA 2, mpg123 for MP3, oggdec for Ogg
// Vorbis and flac -d for FLAC. Prints x realtime (seconds of sound per second of wall
// time), best of three runs each, and the ratio of the reference's time to the player's,
// then a checksum of the samples the player sent to the device (one more run, not timed),
// so that a change meant to make a decoder faster can be seen to keep every sample.
//
//   sonivar_bench_decoders [seconds of sound, default 300] [formats, e.g. "mp3,flac"]
//
// formats: the file extensions to run (wav, aac, m4a, wma, mp3, ogg, flac); all when
// left out.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "bench/run_tool.h"
#include "decoders/decoder_table.h"
#include "dsp/channel_mode.h"
#include "core/player_state.h"
#include "core/song_types.h"
#include "output/output.h"
#include "output/output_buffers.h"
#include "output/sound_channel.h"
#include "output/sound_device.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "settings/default_settings.h"
#include "settings/settings_record.h"

namespace {

// Plays nothing: every block is done as soon as it is submitted.
class NullDevice final : public SoundDevice {
 public:
  int Open(int /*rate*/, SoundBlockDone done) override {
    done_ = done;
    return 0;
  }
  int Submit(int index, const uint8_t* data, uint32_t bytes) override {
    taken += bytes;
    if (hashing)
      for (uint32_t i = 0; i < bytes; ++i) hash = (hash ^ data[i]) * 0x100000001B3ull;
    done_(index);
    return 0;
  }
  int Pause() override { return 0; }
  int Resume() override { return 0; }
  void Reset() override {}
  int Close() override { return 0; }

  uint64_t taken = 0;  // bytes submitted, to check that whole songs went through
  bool hashing = false;                   // hash holds the FNV-1a hash of the bytes submitted
  uint64_t hash = 0xCBF29CE484222325ull;  // (the checksum run only)

 private:
  SoundBlockDone done_ = nullptr;
};

NullDevice g_device;

using bench::Run;

// The shortest wall time of three runs of fn, in seconds; negative when a run failed.
double BestOfThree(const std::function<bool()>& fn) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    if (!fn()) return -1;
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    if (d.count() < best) best = d.count();
  }
  return best;
}

// One song through its play function, as the play loop runs it; true when all of its
// frames reached the device (frames 0: when at least that much sound did, min bytes).
bool PlayOnce(const std::string& path, int fromfile, uint64_t frames, uint64_t min = 0) {
  std::snprintf(g_state.path, sizeof g_state.path, "%s", path.c_str());
  g_state.type = GetSongType(g_state.path);
  g_state.fromfile = fromfile;
  g_state.memory = fromfile == 0 ? LoadedSongBytes(g_state.path) : std::span<const unsigned char>{};
  g_state.stop = 0;
  g_device.taken = 0;
  DecoderForType(g_state.type).play(g_state);
  svOutputClose(0);
  if (g_state.stop.load() != 0) return false;
  return frames != 0 ? g_device.taken == frames * 4 : g_device.taken >= min;
}

// The song memory holds this one song while it lives.
class LoadedSong {
 public:
  explicit LoadedSong(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    song_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    g_nloaded = 1;
    std::snprintf(g_loadedpaths[0], kPathCapacity, "%s", path.c_str());
    g_songmemptr[0] = song_.data();
    g_songmemptr[1] = song_.data() + song_.size();
  }
  ~LoadedSong() { g_nloaded = 0; }

 private:
  std::vector<unsigned char> song_;
};

// The checksum of the samples of one more play from disk.
void ReportChecksum(const std::string& path) {
  g_device.hashing = true;
  g_device.hash = 0xCBF29CE484222325ull;
  if (PlayOnce(path, 1, 0, 1)) {
    std::printf("  checksum of the player's samples: %016llx\n",
                static_cast<unsigned long long>(g_device.hash));
  }
  g_device.hashing = false;
}

void Report(const char* what, double seconds, double wall) {
  if (wall < 0) {
    std::printf("  %-24s: FAILED\n", what);
  } else {
    std::printf("  %-24s: %8.1f x realtime (%.3f s)\n", what, seconds / wall, wall);
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 300.0;
  if (seconds <= 0) seconds = 300.0;
  std::string only;  // ",mp3,flac," or empty for all
  if (argc > 2) only.append(",").append(argv[2]).append(",");
  auto wanted = [&](const std::string& extension) {
    std::string key;
    key.append(",").append(extension).append(",");
    return only.empty() || only.find(key) != std::string::npos;
  };
  std::string dir = (std::filesystem::temp_directory_path() / "svbench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  svLocksSetDir(dir);
  svLogSetPath(dir + "/svLog.txt");
  FactorySettings();
  // Measure the decoder and the plain output path: no equalizer, no effects.
  g_sets.eqflags &= ~1;
  g_sets.effectflags = 0;
  ComputeMixWeights();
  if (svAllocBuffers() != 0) return 1;
  svSoundDeviceUse(&g_device);

  int status = 0;
  for (int bits : {16, 24}) {
    if (!wanted("wav")) break;
    std::string path = dir + "/bench_s" + std::to_string(bits) + ".wav";
    if (!Run({"sox", "-R", "-D", "-n", "-r", "44100", "-c", "2", "-b", std::to_string(bits), path,
              "synth", std::to_string(seconds), "sine", "440", "sine", "1000", "vol", "0.5"})) {
      std::fprintf(stderr, "sox could not make %s\n", path.c_str());
      return 1;
    }
    std::printf("WAV %d-bit stereo 44100 Hz, %.0f s of sound, best of 3 runs:\n", bits, seconds);
    uint64_t frames = static_cast<uint64_t>(seconds * 44100 + 0.5);
    double disk = BestOfThree([&] { return PlayOnce(path, 1, frames); });
    double memory = 0;
    {
      LoadedSong loaded(path);
      memory = BestOfThree([&] { return PlayOnce(path, 0, frames); });
    }

    double sox = BestOfThree([&] {
      return Run({"sox", "-q", "-D", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L",
                  "/dev/null"});
    });
    Report("svPlayAif from disk", seconds, disk);
    Report("svPlayAif from memory", seconds, memory);
    Report("sox to /dev/null", seconds, sox);
    if (disk > 0 && sox > 0) std::printf("  svPlayAif from disk is %.2f x as fast as sox\n", sox / disk);
    ReportChecksum(path);
    if (disk < 0 || memory < 0 || sox < 0) status = 1;
  }

  // The compressed formats, made by ffmpeg from a sweep with noise (so every band has
  // something to code), each next to its reference decoder.
  std::string wav = dir + "/bench_src.wav";
  if (!Run({"sox", "-R", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
            std::to_string(seconds), "sine", "100-8000", "whitenoise", "vol", "0.3"})) {
    std::fprintf(stderr, "sox could not make %s\n", wav.c_str());
    return 1;
  }
  struct Format {
    const char* title;
    const char* file;
    std::vector<std::string> encode;     // ffmpeg's options for the file
    std::vector<std::string> reference;  // the reference's command; "%" is the file
    const char* refname;
  };
  const Format formats[] = {
      {"AAC (ADTS) 128 kbit/s", "bench.aac", {"-c:a", "aac", "-b:a", "128k", "-f", "adts"},
       {"faad", "-q", "-f", "2", "-o", "/dev/null", "%"}, "faad"},
      {"M4A (AAC) 128 kbit/s", "bench.m4a", {"-c:a", "aac", "-b:a", "128k"},
       {"faad", "-q", "-f", "2", "-o", "/dev/null", "%"}, "faad"},
      {"WMA 2 128 kbit/s", "bench.wma", {"-c:a", "wmav2", "-b:a", "128k"},
       {"ffmpeg", "-nostdin", "-loglevel", "error", "-i", "%", "-f", "s16le", "-y", "/dev/null"},
       "ffmpeg -f s16le"},
      {"MP3 128 kbit/s", "bench.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"},
       {"mpg123", "-q", "-O", "/dev/null", "%"}, "mpg123"},
      {"Ogg Vorbis q4", "bench.ogg", {"-c:a", "libvorbis", "-q:a", "4"},
       {"oggdec", "-Q", "-R", "-o", "/dev/null", "%"}, "oggdec"},
      {"FLAC", "bench.flac", {"-c:a", "flac", "-sample_fmt", "s16"},
       {"flac", "-d", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed", "-o",
        "/dev/null", "%"},
       "flac -d"},
  };
  for (const Format& f : formats) {
    if (!wanted(std::filesystem::path(f.file).extension().string().substr(1))) continue;
    std::string path = dir + "/" + f.file;
    std::vector<std::string> encode = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", wav};
    encode.insert(encode.end(), f.encode.begin(), f.encode.end());
    encode.push_back(path);
    if (!Run(encode)) {
      std::fprintf(stderr, "ffmpeg could not make %s\n", path.c_str());
      return 1;
    }
    std::vector<std::string> reference = f.reference;
    for (std::string& a : reference)
      if (a == "%") a = path;
    // At least 95 % of the sound must reach the device.
    uint64_t least = static_cast<uint64_t>(seconds * 44100 * 0.95) * 4;
    std::printf("%s stereo 44100 Hz, %.0f s of sound, best of 3 runs:\n", f.title, seconds);
    double disk = BestOfThree([&] { return PlayOnce(path, 1, 0, least); });
    double memory = 0;
    {
      LoadedSong loaded(path);
      memory = BestOfThree([&] { return PlayOnce(path, 0, 0, least); });
    }
    double ref = BestOfThree([&] { return Run(reference); });
    Report("player from disk", seconds, disk);
    Report("player from memory", seconds, memory);
    Report(f.refname, seconds, ref);
    if (disk > 0 && ref > 0) std::printf("  player from disk is %.2f x as fast as %s\n", ref / disk, f.refname);
    if (memory > 0 && ref > 0)
      std::printf("  player from memory is %.2f x as fast as %s\n", ref / memory, f.refname);
    ReportChecksum(path);
    if (disk < 0 || memory < 0 || ref < 0) status = 1;
  }
  svSndChannelCloseAtExit();
  svSoundDeviceUse(nullptr);
  svFreeBuffers();
  std::ifstream log(dir + "/svLog.txt");
  for (std::string line; std::getline(log, line);) std::printf("log: %s\n", line.c_str());
  std::filesystem::remove_all(dir);
  return status;
}
