// Equalizer speed on one core. The comparison: our equalizer with 10 bands against sox's
// ten equalizer filters at the same centre frequencies (31.25 Hz to 16 kHz, one octave
// apart), the same gains (+5 and -4 dB alternating) and one octave wide, on the same
// stereo signal. Both sides are whole processes timed the same way: each reads the raw
// signal from a file, filters it and writes the raw result to a file (ours is this
// program started again with --filter, which runs EqRun block by block as the output
// stage does). The sides take turns after a warm-up round (bench/timing.h); each prints
// its median and spread, its start-up (the same run on a tenth of a second) apart. After
// each run the output's length must equal the input's, and our output's checksum must be
// the same in every run.
//
// Our own figures, in-process and without a ratio: 10 and 31 bands, "EqExtra" off and
// on, the 256-bit kernel where the processor has it and the 128-bit one.
//
//   sonivar_eq_bench [minutes [rounds]]     (default 10 minutes, 5 rounds)
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "bench/run_tool.h"
#include "bench/timing.h"
#include "bench_signal.h"
#include "dsp/equalizer.h"
#include "output/output_buffers.h"

namespace {

// Filters the signal in place block by block as the output stage does, with the
// equalizer set up afresh.
void Filter(std::vector<int16_t>& work, bool bands31, bool extra) {
  bench::EqualizerSettings(bands31, extra);
  EqSetup(bands31 ? 31 : 10, 1, extra);
  EqDoParamChange();
  EqRun eq;
  eq.SongStart(bench::kRate);
  for (size_t off = 0; off < work.size(); off += kSndBlockFrames * 2) {
    size_t frames = std::min<size_t>(kSndBlockFrames, (work.size() - off) / 2);
    eq.Process(work.data() + off, static_cast<int>(frames * 4));
  }
}

// The --filter process: in to out through 10 bands.
int FilterFile(const char* in, const char* out) {
  std::vector<int16_t> work;
  if (!bench::ReadRaw(in, &work)) return 1;
  Filter(work, false, false);
  return bench::WriteRaw(out, work) ? 0 : 1;
}

// The two whole-process sides on in: ours and sox, each writing its own output file.
// Checks every run's output length and that our output's checksum never changes.
struct ProcessSides {
  std::vector<bench::Side> sides;
  bench::FileSum first;  // our output in the warm-up run
  bool changed = false;
};

void MakeSides(ProcessSides* p, const std::string& self, const std::string& in,
               const std::string& dir, int64_t inbytes) {
  const std::string ours = dir + "/ours.raw", theirs = dir + "/sox.raw";
  auto lengthok = [inbytes](const std::string& name, const bench::FileSum& sum) {
    if (sum.bytes == inbytes) return true;
    std::fprintf(stderr, "%s: wrote %" PRId64 " bytes, the input has %" PRId64 "\n",
                 name.c_str(), sum.bytes, inbytes);
    return false;
  };
  p->sides.push_back({"Sonivar 10 bands", nullptr,
                      [=] { return bench::Run({self, "--filter", in, ours}); },
                      [=](bool warmup) {
                        const bench::FileSum sum = bench::SumOf(ours);
                        if (warmup) p->first = sum;
                        else if (sum.hash != p->first.hash) p->changed = true;
                        return lengthok("Sonivar", sum);
                      },
                      {}});
  std::vector<std::string> sox = {"sox", "-q", "-D", "-t", "raw", "-r", "44100", "-e", "signed",
                                  "-b", "16", "-c", "2", in, "-t", "raw", theirs};
  const std::string eqs = bench::TenEqualizers(" ", "equalizer %s 1o %d");
  for (size_t at = 0; at < eqs.size();) {
    size_t end = eqs.find(' ', at);
    if (end == std::string::npos) end = eqs.size();
    sox.push_back(eqs.substr(at, end - at));
    at = end + 1;
  }
  p->sides.push_back({"sox 10 equalizers", nullptr, [=] { return bench::Run(sox); },
                      [=](bool) { return lengthok("sox", bench::SumOf(theirs)); }, {}});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--filter") == 0) return FilterFile(argv[2], argv[3]);
  double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (minutes <= 0) minutes = 10.0;
  const int rounds = bench::ArgOr(argc, argv, 2, 5);
  int64_t frames = static_cast<int64_t>(minutes * 60 * bench::kRate);
  std::vector<int16_t> signal = bench::Music(frames);
  const double seconds = double(frames) / bench::kRate;
  std::printf("signal: %.1f s of 44100 Hz stereo; %d rounds after a warm-up, sides alternated\n",
              seconds, rounds);
  std::printf("(median and min..max; a shared machine moves these)\n\n");

  char dir[] = "/tmp/sveqbench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  const std::string in = std::string(dir) + "/in.raw", tiny = std::string(dir) + "/tiny.raw";
  const std::vector<int16_t> tenth(signal.begin(), signal.begin() + std::min<int64_t>(frames, bench::kRate / 10) * 2);
  if (!bench::WriteRaw(in, signal) || !bench::WriteRaw(tiny, tenth)) return 1;
  const std::string self = bench::SelfPath();

  ProcessSides full, start;
  MakeSides(&full, self, in, dir, static_cast<int64_t>(signal.size()) * 2);
  MakeSides(&start, self, tiny, dir, static_cast<int64_t>(tenth.size()) * 2);
  const bool ran = bench::TimeAlternated(full.sides, rounds) && bench::TimeAlternated(start.sides, rounds);
  for (const char* f : {"in.raw", "tiny.raw", "ours.raw", "sox.raw"}) std::remove((std::string(dir) + "/" + f).c_str());
  rmdir(dir);
  if (!ran) return 1;

  std::printf("Whole processes, file in, file out:\n");
  double median[2];
  for (int s = 0; s < 2; ++s) {
    const bench::Spread w = bench::SpreadOf(full.sides[s].seconds);
    const bench::Spread t = bench::SpreadOf(start.sides[s].seconds);
    median[s] = w.median;
    std::printf("  %-18s %s = %7.1f x realtime; start-up (0.1 s of sound) %s\n",
                full.sides[s].name.c_str(), bench::FormatSpread(w).c_str(), seconds / w.median,
                bench::FormatSpread(t).c_str());
  }
  std::printf("  ratio (sox time / Sonivar time, medians): %.2f\n", median[1] / median[0]);
  std::printf("  check: output lengths equal the input's; Sonivar's checksum %016" PRIx64 " %s\n\n",
              full.first.hash, full.changed ? "CHANGED between runs" : "the same in every run");

  // Our own figures: the filtering alone, in-process.
  struct Own {
    const char* name;
    bool bands31, extra, portable;
  };
  const Own owns[] = {{"10 bands, EqExtra off", false, false, false},
                      {"31 bands, EqExtra off", true, false, false},
                      {"31 bands, EqExtra on", true, true, false},
                      {"128-bit kernel, 31 bands, off", true, false, true},
                      {"128-bit kernel, 31 bands, on", true, true, true}};
  std::vector<int16_t> work;
  std::vector<bench::Side> sides;
  for (const Own& o : owns)
    sides.push_back({o.name, [&] { work = signal; return true; },
                     [&work, o] {
                       EqUsePortableKernelForTest(o.portable);
                       Filter(work, o.bands31, o.extra);
                       return true;
                     },
                     nullptr,
                     {}});
  if (!bench::TimeAlternated(sides, rounds)) return 1;
  EqUsePortableKernelForTest(false);
  std::printf("Sonivar's equalizer in-process (the filtering alone, no ratio):\n");
  double rt[5];
  for (size_t i = 0; i < sides.size(); ++i) {
    const bench::Spread s = bench::SpreadOf(sides[i].seconds);
    rt[i] = seconds / s.median;
    std::printf("  %-30s %s = %8.1f x realtime\n", sides[i].name.c_str(),
                bench::FormatSpread(s).c_str(), rt[i]);
  }
  std::printf("targets: 31 bands off >= 600 x: %s, on >= 150 x: %s\n", rt[1] >= 600 ? "met" : "NOT met",
              rt[2] >= 150 ? "met" : "NOT met");
  return full.changed ? 1 : 0;
}
