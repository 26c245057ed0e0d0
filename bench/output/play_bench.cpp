// What playing a song costs, in CPU seconds per second of sound. Our side is the real
// program: the built sonivar, hermetic (neutral default settings: no equalizer, limiter
// or effects), on a virtual display of its own, playing a song given on its command
// line into SDL's disk driver, which writes the sound at the pace of real time into a
// named pipe this benchmark reads (capture_pipe.h); it is ended by SIGTERM once the
// song's length has arrived. The reference is ffmpeg decoding the same song at its real
// rate (-re) and writing it as 16-bit PCM into the same kind of named pipe. Both are
// whole processes: their user + system time (from the wait for their end, start-up
// included) over the song's seconds. The sides take turns after a warm-up round
// (bench/timing.h); medians and spread, for a FLAC and an MP3 song, and for a 1 s FLAC
// song, whose CPU taken off the long FLAC song's shows playing without the start-up.
// Each run is checked: our stream holds at least the song's frames, ffmpeg's the song's
// frames (within two MP3 frames).
//
//   sonivar_play_bench [seconds [rounds]] [--program PATH]     (default 20 s, 3 rounds)
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/app/capture_pipe.h"
#include "bench/app/neutral_defaults.h"
#include "bench/app/program_run.h"
#include "bench/app/virtual_display.h"
#include "bench/run_tool.h"
#include "bench/timing.h"
#include "bench_signal.h"

namespace fs = std::filesystem;

namespace {

double CpuOfChildren() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

std::size_t FramesOf(const std::vector<bench::DeviceStream>& streams) {
  std::size_t n = 0;
  for (const bench::DeviceStream& s : streams) n += s.frames.size();
  return n;
}

// A side's CPU seconds of each counted run, next to its wall times.
struct Measured {
  bench::Side side;
  std::vector<double> cpu;
  double last = 0;  // the last run's CPU seconds
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  bench::ProgramSetup setup;
  setup.program = SV_PROGRAM_PATH;
  std::vector<int> numbers;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) setup.program = argv[++i];
    else numbers.push_back(std::atoi(argv[i]));
  }
  const int seconds = numbers.size() > 0 && numbers[0] > 1 ? numbers[0] : 20;
  const int rounds = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 3;
  if (access(setup.program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "sonivar_play_bench: no program %s\n", setup.program.c_str());
    return 1;
  }
  std::string work = (fs::temp_directory_path() / "svplay-XXXXXX").string();
  if (mkdtemp(work.data()) == nullptr) return 1;
  auto fail = [&](const char* why) {
    std::fprintf(stderr, "sonivar_play_bench: %s\n", why);
    fs::remove_all(work);
    return 1;
  };
  const int64_t frames = int64_t(seconds) * bench::kRate;
  const std::string raw = work + "/song.raw", wav = work + "/song.wav", flac = work + "/song.flac",
                    mp3 = work + "/song.mp3", shortflac = work + "/second.flac";
  const std::vector<std::string> rawin = {"sox", "-q", "-t", "raw", "-r", "44100", "-e", "signed",
                                          "-b", "16", "-c", "2", raw};
  auto sox = [&](const std::string& out, std::vector<std::string> effects) {
    std::vector<std::string> args = rawin;
    args.push_back(out);
    args.insert(args.end(), effects.begin(), effects.end());
    return bench::Run(args);
  };
  if (!bench::WriteRaw(raw, bench::Music(frames)) || !sox(flac, {}) || !sox(wav, {}) ||
      !sox(shortflac, {"trim", "0", "1"}) ||
      !bench::Run({"lame", "--quiet", "-b", "192", wav, mp3}))
    return fail("the songs could not be made (sox, lame)");
  if (!bench::MakeNeutralDefaults(work + "/first", &setup))
    return fail("the first start did not save its default settings");
  bench::VirtualDisplay xvfb;
  setup.display = xvfb.Start();
  if (setup.display.empty()) return fail("Xvfb did not start");

  // Ours and ffmpeg on each song: the FLAC one, the MP3 one and a FLAC second (the
  // start-up's share).
  struct Song {
    std::string path, label;
    int64_t frames;
  };
  const Song songs[] = {{flac, "FLAC", frames}, {mp3, "MP3", frames}, {shortflac, "FLAC 1 s", bench::kRate}};
  std::vector<Measured> sides(2 * std::size(songs));
  int runs = 0;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const Song& song = songs[i / 2];
    const int64_t want = song.frames;
    Measured* m = &sides[i];
    m->side.name = std::string(i % 2 == 0 ? "Sonivar " : "ffmpeg -re ") + song.label;
    auto got = std::make_shared<std::size_t>(0);
    if (i % 2 == 0) {
      m->side.run = [&, m, path = song.path, want, got] {
        const std::string home = work + "/home" + std::to_string(runs++);
        const double cpu0 = CpuOfChildren();
        const bench::ProgramRun run = bench::RunProgram(
            setup, home, {path},
            [want](const std::vector<bench::DeviceStream>& s) { return FramesOf(s) >= std::size_t(want); },
            (seconds + 30) * 1000, 30000);
        m->last = CpuOfChildren() - cpu0;
        *got = FramesOf(run.streams);
        std::error_code ec;
        fs::remove_all(home, ec);
        if (!run.done || !run.inorder)
          std::fprintf(stderr, "%s: %s\n%s", m->side.name.c_str(),
                       run.end.empty() ? "the song's length never arrived" : run.end.c_str(),
                       run.output.c_str());
        return run.done && run.inorder;
      };
      m->side.after = [m, got, want](bool warmup) {
        if (!warmup) m->cpu.push_back(m->last);
        if (*got >= std::size_t(want)) return true;
        std::fprintf(stderr, "%s: %zu frames played, the song has %lld\n", m->side.name.c_str(),
                     *got, static_cast<long long>(want));
        return false;
      };
    } else {
      m->side.run = [&, m, path = song.path, got] {
        const std::string sink = work + "/ffmpeg.fifo";
        bench::CapturePipe pipe;
        if (!pipe.Start(sink)) return false;
        const double cpu0 = CpuOfChildren();
        const bool ok = bench::Run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re",
                                    "-i", path, "-f", "s16le", "-y", sink});
        m->last = CpuOfChildren() - cpu0;
        pipe.Finish();
        *got = FramesOf(pipe.Streams());
        return ok;
      };
      // MP3: the decode drops the encoder's delay and padding it finds, so a song's worth
      // within two MP3 frames is asked.
      m->side.after = [m, got, want](bool warmup) {
        if (!warmup) m->cpu.push_back(m->last);
        const long long diff = static_cast<long long>(*got) - want;
        if (diff >= -2304 && diff <= 2304) return true;
        std::fprintf(stderr, "%s: %zu frames written, the song has %lld\n", m->side.name.c_str(),
                     *got, static_cast<long long>(want));
        return false;
      };
    }
  }
  std::vector<bench::Side> timed;
  for (Measured& m : sides) timed.push_back(m.side);
  std::printf("%d s songs (44100 Hz stereo, FLAC and 192 kbit/s MP3) and a 1 s FLAC song, %d rounds\n"
              "after a warm-up, sides alternated; both play in real time into a named pipe this\n"
              "benchmark reads (the machine is shared: its load moves these)\n\n",
              seconds, rounds);
  // TimeAlternated times copies of the sides; their after steps fill sides' cpu.
  const bool ok = bench::TimeAlternated(timed, rounds);
  fs::remove_all(work);
  if (!ok) return 1;
  std::printf("CPU seconds (user + system) of a whole run, median (min..max), and per second of sound:\n");
  double cpu[6] = {};
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const bench::Spread c = bench::SpreadOf(sides[i].cpu);
    const bench::Spread w = bench::SpreadOf(timed[i].seconds);
    const double length = double(songs[i / 2].frames) / bench::kRate;
    cpu[i] = c.median;
    std::printf("  %-19s %.3f (%.3f..%.3f) = %.4f per s of sound (%.2f %% of one core); wall %s\n",
                sides[i].side.name.c_str(), c.median, c.min, c.max, c.median / length,
                100 * c.median / length, bench::FormatSpread(w).c_str());
  }
  // Playing alone: the 1 s run's CPU taken off, over the seconds left.
  const double rest = seconds - 1.0;
  const double ours = (cpu[0] - cpu[4]) / rest, theirs = (cpu[1] - cpu[5]) / rest;
  std::printf("FLAC playing without the start-up (CPU of the %d s run less the 1 s run's, per s):\n"
              "  Sonivar %.4f (%.2f %%), ffmpeg %.4f (%.2f %%)\n",
              seconds, ours, 100 * ours, theirs, 100 * theirs);
  std::printf("ratio Sonivar / ffmpeg (medians, start-up included): FLAC %.2f, MP3 %.2f;"
              " FLAC without start-up %.2f\n",
              cpu[0] / cpu[1], cpu[2] / cpu[3], theirs > 0 ? ours / theirs : 0.0);
  std::printf("target: under 1 %% of one core while playing: %s\n", ours < 0.01 ? "met" : "NOT met");
  return 0;
}
