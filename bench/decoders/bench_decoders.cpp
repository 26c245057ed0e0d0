// Decoding speed of the WAV player: 16- and 24-bit stereo songs played through
// svPlayAif, from disk and from the song memory, into the output stage with a sound
// device that takes every block at once, next to sox converting the same file to raw
// 16-bit samples into /dev/null. (sox's own null output, "sox file -n", stops after the
// header without reading the samples, so it is no measure.) Prints x realtime (seconds
// of sound per second of wall time), best of three runs each.
//
//   sonivar_bench_decoders [seconds of sound, default 300]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "decoders/aif_play.h"
#include "dsp/channel_mode.h"
#include "engine/player_state.h"
#include "engine/song_types.h"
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
  int Submit(int index, const uint8_t* /*data*/, uint32_t bytes) override {
    taken += bytes;
    done_(index);
    return 0;
  }
  int Pause() override { return 0; }
  int Resume() override { return 0; }
  void Reset() override {}
  int Close() override { return 0; }

  uint64_t taken = 0;  // bytes submitted, to check that whole songs went through

 private:
  SoundBlockDone done_ = nullptr;
};

NullDevice g_device;

// Runs argv; true when it exited with 0.
bool Run(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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

// One song through the play function, as the play loop runs it; true when all of its
// frames reached the device.
bool PlayOnce(const std::string& path, int fromfile, uint64_t frames) {
  std::snprintf(g_state.path, sizeof g_state.path, "%s", path.c_str());
  g_state.type = GetSongType(g_state.path);
  g_state.fromfile = fromfile;
  g_state.stop = 0;
  g_device.taken = 0;
  svPlayAif();
  svOutputClose(0);
  return g_state.stop.load() == 0 && g_device.taken == frames * 4;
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
    std::string path = dir + "/bench_s" + std::to_string(bits) + ".wav";
    if (!Run({"sox", "-R", "-D", "-n", "-r", "44100", "-c", "2", "-b", std::to_string(bits), path,
              "synth", std::to_string(seconds), "sine", "440", "sine", "1000", "vol", "0.5"})) {
      std::fprintf(stderr, "sox could not make %s\n", path.c_str());
      return 1;
    }
    std::printf("WAV %d-bit stereo 44100 Hz, %.0f s of sound, best of 3 runs:\n", bits, seconds);
    uint64_t frames = static_cast<uint64_t>(seconds * 44100 + 0.5);
    double disk = BestOfThree([&] { return PlayOnce(path, 1, frames); });

    // The song memory holds this one song.
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> song{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    g_nloaded = 1;
    std::snprintf(g_loadedpaths[0], kPathCapacity, "%s", path.c_str());
    g_songmemptr[0] = song.data();
    g_songmemptr[1] = song.data() + song.size();
    double memory = BestOfThree([&] { return PlayOnce(path, 0, frames); });
    g_nloaded = 0;

    double sox = BestOfThree([&] {
      return Run({"sox", "-q", "-D", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L",
                  "/dev/null"});
    });
    Report("svPlayAif from disk", seconds, disk);
    Report("svPlayAif from memory", seconds, memory);
    Report("sox to /dev/null", seconds, sox);
    if (disk > 0 && sox > 0) std::printf("  svPlayAif from disk is %.2f x as fast as sox\n", sox / disk);
    if (disk < 0 || memory < 0 || sox < 0) status = 1;
  }
  svSndChannelCloseAtExit();
  svSoundDeviceUse(nullptr);
  svFreeBuffers();
  std::ifstream log(dir + "/svLog.txt");
  for (std::string line; std::getline(log, line);) std::printf("log: %s\n", line.c_str());
  std::filesystem::remove_all(dir);
  return status;
}
