// What playing costs: a song through the whole output stage with the equalizer on
// (31 bands and its second pass) into SDL's dummy driver, which plays in real time.
// Prints user + system CPU time over wall time as a share of one core, and the same for
// ffmpeg reading the same sound at its real rate (-re) through ten equalizer filters
// into its null output, run in the same session.
//
//   SDL_AUDIODRIVER=dummy sonivar_play_bench [seconds [eqoff]]     (default 60 s, eq on)
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "bench_signal.h"
#include "engine/player_output.h"
#include "output/output.h"
#include "output/output_buffers.h"
#include "output/sound_channel.h"

namespace {

double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::vector<int16_t> song = bench::Music(static_cast<int64_t>(seconds * bench::kRate));
  bool eq = !(argc > 2 && std::string(argv[2]) == "eqoff");
  bench::EqualizerSettings(true, true);
  if (!eq) g_sets.eqflags = 0;
  if (svAllocBuffers() != 0) return 1;

  double cpu0 = CpuSeconds(RUSAGE_SELF);
  auto start = std::chrono::steady_clock::now();
  std::thread play([&] {
    if (svOutputOpen(g_state) != 1) {
      std::fprintf(stderr, "the sound device did not open\n");
      return;
    }
    // Decoder-sized chunks: 1152 frames, as an MP3 frame gives.
    constexpr size_t kChunk = 1152 * 2;
    for (size_t off = 0; off < song.size() && g_state.stop == 0; off += kChunk) {
      size_t n = std::min(kChunk, song.size() - off);
      svOutputWrite(g_state, song.data() + off, static_cast<int>(n * 2));
    }
    svOutputFlush(g_state);
  });
  play.join();
  svOutputClose(1);  // the queued blocks play out
  double wall = bench::Seconds(std::chrono::steady_clock::now() - start);
  double cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
  svSndChannelCloseAtExit();
  svFreeBuffers();

  char dir[] = "/tmp/svplaybench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  std::string raw = std::string(dir) + "/in.raw";
  if (!bench::WriteRaw(raw, song)) return 1;
  std::string ffmpeg = "ffmpeg -nostdin -hide_banner -loglevel error -re -f s16le -ar 44100 -ac 2 -i " +
                       raw + " -af \"" +
                       bench::TenEqualizers(",", "equalizer=f=%s:t=o:w=1:g=%d") + "\" -f null -";
  double fcpu0 = CpuSeconds(RUSAGE_CHILDREN);
  double fwall = bench::TimeCommand(ffmpeg);
  double fcpu = CpuSeconds(RUSAGE_CHILDREN) - fcpu0;
  std::remove(raw.c_str());
  rmdir(dir);

  double share = 100 * cpu / wall;
  std::printf("song: %.1f s of 44100 Hz stereo, equalizer %s, SDL driver %s\n", seconds,
              eq ? "31 bands with EqExtra" : "off", std::getenv("SDL_AUDIODRIVER"));
  std::printf("Sonivar output stage: wall %.2f s, cpu %.3f s = %.3f %% of one core\n", wall, cpu,
              share);
  if (fwall > 0) {
    double fshare = 100 * fcpu / fwall;
    std::printf("ffmpeg -re, 10 equalizers: wall %.2f s, cpu %.3f s = %.3f %% of one core\n", fwall,
                fcpu, fshare);
    std::printf("ratio (ffmpeg / Sonivar): %.1f\n", fshare / share);
  }
  std::printf("target: under 1 %% of one core: %s\n", share < 1.0 ? "met" : "NOT met");
  return 0;
}
