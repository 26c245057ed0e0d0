// The loudness scan (Tools > Scan Loudness) in x realtime, next to ffmpeg's ebur128
// filter with true peak ("ffmpeg -nostdin -i F -af ebur128=peak=true -f null -") on the
// same files in the same run, the two alternated round by round after a warm-up round
// (bench/timing.h: medians and spread, ffmpeg's start-up on a tenth of a second shown
// apart), with each song's integrated loudness and true peak side by side; the scan must
// find the same figures in every run and be within 0.1 dB of ffmpeg's.
//
//   sonivar_bench_loudness [songs per format, default 4] [seconds per song, default 60]
//                          [rounds, default 3]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/run_tool.h"
#include "bench/timing.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "songlist/loudness_scan.h"

namespace fs = std::filesystem;

namespace {

struct FfmpegFigures {
  bool ok = false;
  double lufs = 0;
  double peakdb = 0;  // true peak, dBFS
};

// ffmpeg's summary of one file: the last "I:" and "Peak:" lines it prints.
FfmpegFigures FfmpegLoudness(const std::string& path) {
  FfmpegFigures f;
  const std::string command = "ffmpeg -nostdin -hide_banner -i '" + path +
                              "' -af ebur128=peak=true -f null - 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return f;
  char line[1024];
  bool lufs = false, peak = false;
  while (std::fgets(line, sizeof line, p) != nullptr) {
    double v = 0;
    if (std::sscanf(line, " I: %lf LUFS", &v) == 1) {
      f.lufs = v;
      lufs = true;
    } else if (std::sscanf(line, " Peak: %lf dBFS", &v) == 1) {
      f.peakdb = v;
      peak = true;
    }
  }
  f.ok = pclose(p) == 0 && lufs && peak;
  return f;
}

// Makes the songs of one format: sox noise and sweeps, encoded by the format's tool.
bool MakeSongs(const std::string& dir, const std::string& kind, int songs, int seconds,
               std::vector<std::string>* paths) {
  for (int i = 0; i < songs; ++i) {
    const std::string wav = dir + "/" + kind + std::to_string(i) + ".wav";
    // Levels from -6 to -30 dB apart, so the songs' loudness differs.
    const std::string vol = std::to_string(0.5 / (1 + 3 * i));
    if (!bench::Run({"sox", "-R", "-D", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", wav,
                     "synth", std::to_string(seconds), "sine", std::to_string(100 + 40 * i) + "-8000",
                     "pinknoise", "vol", vol}))
      return false;
    std::string path = wav;
    if (kind == "mp3") {
      path = dir + "/" + kind + std::to_string(i) + ".mp3";
      if (!bench::Run({"lame", "--quiet", "-b", "192", wav, path})) return false;
    } else if (kind == "flac") {
      path = dir + "/" + kind + std::to_string(i) + ".flac";
      if (!bench::Run({"flac", "--silent", "-f", "-o", path, wav})) return false;
    } else if (kind == "ogg") {
      path = dir + "/" + kind + std::to_string(i) + ".ogg";
      if (!bench::Run({"oggenc", "--quiet", "-q", "5", "-o", path, wav})) return false;
    }
    paths->push_back(path);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int songs = bench::ArgOr(argc, argv, 1, 4);
  const int seconds = bench::ArgOr(argc, argv, 2, 60);
  const int rounds = bench::ArgOr(argc, argv, 3, 3);
  std::string home;
  if (!bench::MakeHome("svloudness", &home)) return 1;
  svLocksSetDir(home);
  svLogSetPath(home + "/svLog.txt");

  int status = 0;
  // ffmpeg's start-up: the same command on a tenth of a second.
  const std::string tiny = home + "/tiny.wav";
  if (!bench::Run({"sox", "-R", "-D", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", tiny,
                   "synth", "0.1", "pinknoise", "vol", "0.5"}))
    return 1;
  std::printf("%d songs of %d s per format, 44100 Hz stereo, %d rounds after a warm-up, the scan\n"
              "(in-process, the songs one after another on one thread) and ffmpeg (one process\n"
              "per song, one after another) alternated; median (min..max); a shared machine\n"
              "moves these\n",
              songs, seconds, rounds);
  double worst = 0;
  for (const char* kind : {"wav", "flac", "mp3", "ogg"}) {
    std::vector<std::string> paths;
    if (!MakeSongs(home, kind, songs, seconds, &paths)) {
      std::fprintf(stderr, "could not make the %s songs\n", kind);
      return 1;
    }
    const double audio = static_cast<double>(songs) * seconds;
    LoudnessResult r;
    std::vector<FfmpegFigures> ref(paths.size());
    bool same = true;
    std::vector<bench::Side> sides = {
        {"scan", nullptr,
         [&] {
           std::atomic<bool> cancel{false};
           const LoudnessResult now = ScanLoudness(paths, cancel, nullptr);
           // Every run finds the same loudness.
           if (!r.tracks.empty() && now.albumloudness != r.albumloudness) same = false;
           r = now;
           return r.tracks.size() == paths.size();
         },
         nullptr, {}},
        {"ffmpeg", nullptr,
         [&] {
           for (size_t i = 0; i < paths.size(); ++i) ref[i] = FfmpegLoudness(paths[i]);
           return true;
         },
         nullptr, {}},
        {"ffmpeg start-up", nullptr, [&] { return FfmpegLoudness(tiny).ok; }, nullptr, {}},
    };
    if (!bench::TimeAlternated(sides, rounds)) return 1;
    const bench::Spread us = bench::SpreadOf(sides[0].seconds), them = bench::SpreadOf(sides[1].seconds);
    std::printf("  %-4s: scan %s = %.1f x realtime; ffmpeg %s = %.1f x realtime\n"
                "        the scan takes %.2f x ffmpeg's time (medians); ffmpeg's start-up per file %s%s\n",
                kind, bench::FormatSpread(us).c_str(), audio / us.median,
                bench::FormatSpread(them).c_str(), audio / them.median, us.median / them.median,
                bench::FormatSpread(bench::SpreadOf(sides[2].seconds)).c_str(),
                same ? "" : "; the scan's figures CHANGED between runs");
    if (!same) status = 1;
    for (size_t i = 0; i < paths.size(); ++i) {
      const TrackLoudness& t = r.tracks[i];
      if (!t.ok || !ref[i].ok) {
        std::printf("        song %zu: FAILED (scan %d, ffmpeg %d)\n", i, t.ok, ref[i].ok);
        status = 1;
        continue;
      }
      const double peakdb = 20 * std::log10(t.peak);
      const double diff = t.loudness - ref[i].lufs;
      worst = std::max(worst, std::fabs(diff));
      std::printf("        song %zu: I %7.2f LUFS vs ffmpeg %6.1f (%+.2f dB)   true peak %6.2f "
                  "dBFS vs %6.1f\n",
                  i, t.loudness, ref[i].lufs, diff, peakdb, ref[i].peakdb);
    }
    std::printf("        album %.2f LUFS, gain %+.2f dB, peak %.4f\n", r.albumloudness,
                r.albumgain, r.albumpeak);
  }
  // ffmpeg prints its figures to 0.1 LUFS: a difference up to 0.05 is its rounding.
  std::printf("largest loudness difference to ffmpeg: %.2f dB (goal: within 0.1)\n", worst);
  if (worst > 0.15) status = 1;
  fs::remove_all(home);
  return status;
}
