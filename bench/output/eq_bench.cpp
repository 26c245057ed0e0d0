// Equalizer speed on one core: a 10-minute stereo signal through EqProcess (31 bands,
// "EqExtra" off and on, and 10 bands; the 256-bit kernel where the processor has it and
// the 128-bit one), and through sox applying ten equalizer filters to the same signal in
// the same run. Prints each as a multiple of real time and the ratios to sox.
//
//   sonivar_eq_bench [minutes]     (default 10)
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "bench_signal.h"
#include "dsp/equalizer.h"
#include "output/output_buffers.h"

namespace {

// Filters the signal block by block as the output stage does; best of three runs.
double EqRealtime(const std::vector<int16_t>& signal, bool bands31, bool extra) {
  bench::EqualizerSettings(bands31, extra);
  std::vector<int16_t> work(signal.size());
  double best = 1e30;
  EqRun eq;
  for (int run = 0; run < 3; ++run) {
    EqSetup(bands31 ? 31 : 10, 1, extra);
    EqDoParamChange();
    eq.SongStart(bench::kRate);
    std::memcpy(work.data(), signal.data(), signal.size() * 2);
    auto start = std::chrono::steady_clock::now();
    for (size_t off = 0; off < work.size(); off += kSndBlockFrames * 2) {
      size_t frames = std::min<size_t>(kSndBlockFrames, (work.size() - off) / 2);
      eq.Process(work.data() + off, static_cast<int>(frames * 4));
    }
    best = std::min(best, bench::Seconds(std::chrono::steady_clock::now() - start));
  }
  return double(signal.size() / 2) / bench::kRate / best;
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
  int64_t frames = static_cast<int64_t>(minutes * 60 * bench::kRate);
  std::vector<int16_t> signal = bench::Music(frames);
  double seconds = double(frames) / bench::kRate;
  std::printf("signal: %.1f s of 44100 Hz stereo\n", seconds);

  double off31 = EqRealtime(signal, true, false);
  double on31 = EqRealtime(signal, true, true);
  double off10 = EqRealtime(signal, false, false);
  EqUsePortableKernelForTest(true);
  double off31p = EqRealtime(signal, true, false);
  double on31p = EqRealtime(signal, true, true);
  EqUsePortableKernelForTest(false);

  char dir[] = "/tmp/sveqbench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  std::string raw = std::string(dir) + "/in.raw";
  if (!bench::WriteRaw(raw, signal)) return 1;
  std::string sox = "sox -t raw -r 44100 -e signed -b 16 -c 2 " + raw + " -n " +
                    bench::TenEqualizers(" ", "equalizer %s 1o %d");
  // Reading the input alone, to see what the filters themselves cost sox.
  double soxread = bench::TimeCommand("sox -t raw -r 44100 -e signed -b 16 -c 2 " + raw + " -n");
  double soxeq = 1e30;
  for (int run = 0; run < 3; ++run) soxeq = std::min(soxeq, bench::TimeCommand(sox));
  std::remove(raw.c_str());
  rmdir(dir);
  if (soxeq <= 0 || soxread < 0) return 1;
  double soxrt = seconds / soxeq;

  std::printf("EqProcess 31 bands, EqExtra off: %8.1f x realtime  (%.2f x sox)\n", off31,
              off31 / soxrt);
  std::printf("EqProcess 31 bands, EqExtra on:  %8.1f x realtime  (%.2f x sox)\n", on31,
              on31 / soxrt);
  std::printf("EqProcess 10 bands, EqExtra off: %8.1f x realtime  (%.2f x sox)\n", off10,
              off10 / soxrt);
  std::printf("128-bit kernel, 31 bands, off:    %8.1f x realtime  (%.2f x sox)\n", off31p,
              off31p / soxrt);
  std::printf("128-bit kernel, 31 bands, on:     %8.1f x realtime  (%.2f x sox)\n", on31p,
              on31p / soxrt);
  std::printf("sox, 10 equalizer filters:       %8.1f x realtime  (%.2f s; reading alone %.2f s)\n",
              soxrt, soxeq, soxread);
  std::printf("targets: 31 bands off >= 600 x: %s, on >= 150 x: %s\n",
              off31 >= 600 ? "met" : "NOT met", on31 >= 150 ? "met" : "NOT met");
  return 0;
}
