// Audio CD reading speed: a simulated 74-minute disc of 20 tracks played track by track
// through the CD player and file output into WAV files, next to sox writing the same
// length of 16-bit stereo WAV in the same run. The simulated drive answers at once, so
// this measures the engine: x realtime (seconds of sound per second of wall time), the
// command blocks sent per second of sound, and the ratio of sox's time to ours.
//
//   sonivar_cd_bench [minutes of disc, default 74]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/run_tool.h"
#include "cd/cd_drives.h"
#include "cd/sim_drive.h"
#include "decoders/decoder_table.h"
#include "engine/player_output.h"
#include "dsp/channel_mode.h"
#include "platform/app_paths.h"
#include "core/player_state.h"
#include "core/song_types.h"
#include "output/file_output.h"
#include "output/output.h"
#include "output/output_buffers.h"
#include "output/output_stage.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "settings/default_settings.h"
#include "settings/settings_record.h"

namespace {

using bench::Run;

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = argc > 1 ? std::atof(argv[1]) : 74.0;
  if (minutes <= 0 || minutes > 79) minutes = 74.0;
  std::string dir = (std::filesystem::temp_directory_path() / "svcdbench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  svLocksSetDir(dir);
  svLogSetPath(dir + "/svLog.txt");
  g_settingsdir = dir;
  FactorySettings();
  g_sets.eqflags &= ~1;
  g_sets.effectflags = 0;
  g_sets.output = kOutputWav;
  ComputeMixWeights();
  if (svAllocBuffers() != 0) return 1;

  // 20 tracks of equal length on a disc of the given minutes.
  const int32_t sectors = static_cast<int32_t>(minutes * 60 * 75);
  SimTransport sim;
  sim.keeplog = false;
  SimDrive d;
  d.product = "BENCH DISC";
  d.tracks.clear();
  for (int t = 0; t < 20; ++t) d.tracks.push_back(sectors / 20 * t);
  d.leadout = sectors;
  sim.drives = {d};
  UseScsiTransport(&sim);
  if (CdaInitCDRom() != 0) {
    std::fprintf(stderr, "the simulated drive was not found\n");
    return 1;
  }

  std::printf("Simulated %.1f-minute disc, 20 tracks, CD player -> file output (WAV):\n", minutes);
  auto t0 = std::chrono::steady_clock::now();
  double sound = 0;
  uintmax_t written = 0;
  for (int t = 1; t <= 20; ++t) {
    std::snprintf(g_state.path, sizeof g_state.path, "D:/Track%02d.cda", t);
    g_state.type = GetSongType(g_state.path);
    g_state.fromfile = 1;
    g_state.stop = 0;
    PlayerOutput().SetOutputFile(dir + "/track" + std::to_string(t) + ".wav");
    DecoderForType(g_state.type).play(g_state);
    sound += g_state.duration.load() / 1000.0;
    svOutputClose(0);
    std::error_code ec;
    written += std::filesystem::file_size(PlayerOutput().OutputFile(), ec);
    std::filesystem::remove(PlayerOutput().OutputFile(), ec);
  }
  const double ours = Seconds(t0);
  const int64_t commands = sim.commands;
  std::printf("  sonivar : %8.1f x realtime (%.2f s for %.0f s of sound, %.1f MB written)\n", sound / ours,
              ours, sound, written / 1e6);
  std::printf("  command blocks: %lld, %.1f per second of sound\n", static_cast<long long>(commands),
              commands / sound);

  const std::string ref = dir + "/sox.wav";
  t0 = std::chrono::steady_clock::now();
  bool soxok = Run({"sox", "-R", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", ref, "synth",
                    std::to_string(sound), "sine", "440", "sine", "1000", "vol", "0.5"});
  const double theirs = Seconds(t0);
  std::error_code ec;
  std::filesystem::remove(ref, ec);
  if (soxok)
    std::printf("  sox     : %8.1f x realtime (%.2f s); sox time / ours = %.2f\n", sound / theirs, theirs,
                theirs / ours);
  else
    std::printf("  sox     : FAILED\n");

  CdaShutdown();
  UseScsiTransport(nullptr);
  svFreeBuffers();
  std::filesystem::remove_all(dir, ec);
  return soxok ? 0 : 1;
}
