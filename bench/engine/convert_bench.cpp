// Converting a list to FLAC through the file output: ten 30-second songs (WAV, then MP3)
// played by the engine's own play session into FLAC files, next to ffmpeg converting the
// same files one after the other ("ffmpeg -i x -sample_fmt s16 x.flac") in the same run.
// Then the headless converter of the built program ("sonivar --convert flac", found at
// ../../sonivar from this program) on one thread and on one per core, next to ffmpeg run
// on as many songs at once (xargs -P).
//
// The engine runs as in the program, on the headless form of the widget access: its
// play timer fires when its time has come (the event loop is simulated: posted
// functions run at once, the one-shot timer after its delay), so the time between two
// songs is what the program takes, not what a test driver would.
//
//   sonivar_bench_convert [songs, default 10] [seconds per song, default 30]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/run_tool.h"
#include "engine/list_commands.h"
#include "platform/app_paths.h"
#include "engine/play_loop.h"
#include "engine/song_buffer.h"
#include "core/player_state.h"
#include "engine/startup.h"
#include "engine/transport.h"
#include "output/file_output.h"
#include "support/headless_access.h"
#include "screen/ids.h"
#include "settings/default_settings.h"
#include "settings/settings_record.h"
#include "songlist/open_list.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench::Run;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Plays the list at listpath into FLAC files in outdir, as the program would: Play, then
// the event loop until the player has stopped. Wall time in seconds, negative on failure.
double ConvertWithTheEngine(const std::string& listpath, const std::string& outdir, int songs) {
  if (ChangeSongList(listpath.c_str()) != 0) return -1;
  g_sets.looplist = 0;
  g_sets.singleplay = 0;
  g_sets.output = kOutputFlac;
  g_sets.buffermode = kBufferMemory;
  g_sets.buffersize = 64;
  g_sets.eqflags = 0;
  g_sets.effectflags = 0;
  std::snprintf(g_sets.outputs[kOutputSlotOfType[kOutputFlac]].folder, kRecordPathSize, "%s",
                outdir.c_str());
  auto start = Clock::now();
  OnButtonPlay();
  auto armed = Clock::now();
  int timerms = headless::TakeTimer(TIMER_PLAYLOOP);
  while (timerms >= 0) {
    headless::RunPosted();  // the wake-ups the play threads and the steps post
    int rearmed = headless::TakeTimer(TIMER_PLAYLOOP);
    if (rearmed >= 0) {
      timerms = rearmed;
      armed = Clock::now();
    }
    if (Seconds(armed) * 1000 >= timerms) {
      OnTimerPlay();
      timerms = headless::TakeTimer(TIMER_PLAYLOOP);
      armed = Clock::now();
      continue;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  double wall = Seconds(start);
  int files = 0;
  for (const auto& e : fs::directory_iterator(outdir)) files += e.path().extension() == ".flac";
  return files == songs && g_nplayed == songs ? wall : -1;
}

double ConvertWithFfmpeg(const std::vector<std::string>& songs, const std::string& outdir) {
  auto start = Clock::now();
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (!Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", songs[i], "-sample_fmt",
              "s16", outdir + "/" + std::to_string(i) + ".flac"}))
      return -1;
  }
  return Seconds(start);
}

// The built program beside the benchmarks' folder, "" when there is none.
std::string BuiltProgram() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const fs::path prog = exe.parent_path().parent_path().parent_path() / "sonivar";
  return !ec && fs::exists(prog) ? prog.string() : "";
}

// Converts the songs with "sonivar --convert flac --jobs jobs" into outdir. Wall time in
// seconds, negative on failure.
double ConvertHeadless(const std::string& prog, const std::vector<std::string>& songs,
                       const std::string& outdir, unsigned jobs) {
  std::vector<std::string> args = {"sh", "-c", "exec \"$0\" \"$@\" >/dev/null", prog,
                                   "--convert", "flac", "--to", outdir, "--jobs",
                                   std::to_string(jobs)};
  args.insert(args.end(), songs.begin(), songs.end());
  fs::create_directories(outdir);
  auto start = Clock::now();
  if (!Run(args)) return -1;
  return Seconds(start);
}

// ffmpeg on jobs songs at once (xargs -P), each song to "<song>.flac" in outdir.
double ConvertWithFfmpegInParallel(const std::vector<std::string>& songs,
                                   const std::string& outdir, unsigned jobs) {
  fs::create_directories(outdir);
  const std::string names = outdir + "/songs.txt";
  {
    std::ofstream out(names);
    for (const std::string& song : songs) out << song << "\n";
  }
  auto start = Clock::now();
  if (!Run({"sh", "-c",
            "xargs -P \"$1\" -I{} sh -c 'ffmpeg -nostdin -loglevel error -y -i \"$1\" "
            "-sample_fmt s16 \"$2/$(basename \"$1\").flac\"' _ {} \"$2\" < \"$3\"",
            "_", std::to_string(jobs), outdir, names}))
    return -1;
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int songs = bench::ArgOr(argc, argv, 1, 10);
  const int seconds = bench::ArgOr(argc, argv, 2, 30);
  std::string home;
  if (!bench::MakeHome("svconvert", &home)) return 1;
  static char prog[] = "sonivar";
  static char* args[] = {prog, nullptr};
  g_argc = 1;
  g_argv = args;
  headless::Reset();
  if (OnInit_() != 1) {
    std::fprintf(stderr, "startup failed\n");
    return 1;
  }

  int status = 0;
  std::printf("%d songs of %d s, 44100 Hz stereo, to FLAC:\n", songs, seconds);
  for (const char* kind : {"wav", "mp3"}) {
    std::vector<std::string> paths;
    std::string list = g_songlistsdir + "/bench_" + kind + ".svf";
    std::ofstream out(list);
    for (int i = 0; i < songs; ++i) {
      std::string wav = home + "/song" + std::to_string(i) + ".wav";
      if (!Run({"sox", "-R", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
                std::to_string(seconds), "sine", std::to_string(200 + 50 * i) + "-4000",
                "whitenoise", "vol", "0.3"})) {
        std::fprintf(stderr, "sox could not make %s\n", wav.c_str());
        return 1;
      }
      std::string path = wav;
      if (std::string(kind) == "mp3") {
        path = home + "/song" + std::to_string(i) + ".mp3";
        if (!Run({"lame", "--quiet", "-b", "128", wav, path})) {
          std::fprintf(stderr, "lame could not make %s\n", path.c_str());
          return 1;
        }
      }
      paths.push_back(path);
      out << path << "\n";
    }
    out.close();
    std::string ours = home + "/out_" + kind, theirs = home + "/ffmpeg_" + kind;
    fs::create_directories(ours);
    fs::create_directories(theirs);
    double engine = ConvertWithTheEngine(list, ours, songs);
    double ffmpeg = ConvertWithFfmpeg(paths, theirs);
    std::printf("  from %s: file output %.2f s (%.3f s per song), ffmpeg one by one %.2f s",
                kind, engine, engine / songs, ffmpeg);
    if (engine > 0 && ffmpeg > 0)
      std::printf(": the file output takes %.2f x ffmpeg's time\n", engine / ffmpeg);
    else
      std::printf(": FAILED\n");
    if (engine < 0 || ffmpeg < 0) status = 1;

    const std::string prog = BuiltProgram();
    if (prog.empty()) {
      std::printf("  from %s: no built sonivar beside the benchmarks, headless form skipped\n",
                  kind);
      continue;
    }
    // The headless form reads the default settings: the same sound path as above.
    g_sets.eqflags = 0;
    g_sets.effectflags = 0;
    SaveSettingsAsDefault();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double one = ConvertHeadless(prog, paths, home + "/headless1_" + kind, 1);
    const double all = ConvertHeadless(prog, paths, home + "/headlessN_" + kind, cores);
    const double par = ConvertWithFfmpegInParallel(paths, home + "/ffmpegN_" + kind, cores);
    std::printf("  from %s: sonivar --convert --jobs 1 %.2f s, --jobs %u %.2f s (%.1f x faster), "
                "ffmpeg %u at once %.2f s",
                kind, one, cores, all, all > 0 ? one / all : 0.0, cores, par);
    if (all > 0 && par > 0)
      std::printf(": the headless form takes %.2f x ffmpeg's time\n", all / par);
    else
      std::printf(": FAILED\n");
    if (one < 0 || all < 0 || par < 0) status = 1;
  }
  svShutdown();
  fs::remove_all(home);
  return status;
}
