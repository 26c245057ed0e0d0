/*
 * Runs a whole conversion from the command line: it checks the arguments, starts the engine,
 * expands the items into songs, turns those into jobs and hands them to the conversion pool. While
 * the pool works, a separate thread waits for signals and cancels through the shared
 * ConvertControl. The order matters: the defaults for jobs and folder are read after startup, and
 * the signal watch begins before the pool's threads exist. The exit code tells success, failure,
 * bad usage or the signal that interrupted the run.
 */
#include "engine/convert_command.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/convert_pool.h"
#include "engine/player_output.h"
#include "engine/startup.h"
#include "output/file_output.h"
#include "platform/file_utils.h"
#include "platform/paths_limits.h"
#include "settings/convert_settings.h"
#include "songlist/song_list_make.h"

namespace {

constexpr const char* kUsage =
    "usage: sonivar --convert flac|ogg|wav|aiff [--to FOLDER] [--jobs N] "
    "SONGS_FOLDERS_OR_LISTS...\n"
    "  Converts the songs to files of the type, in FOLDER or else the type's output folder\n"
    "  of the settings, N songs at once (default: the Advanced Settings' number, one per\n"
    "  core unless lowered there). Ctrl-C stops it and removes the unfinished files.\n";

// Returns the exit code 2, so a caller can write "return Usage(...)". With a null problem just the
// usage text is printed.
int Usage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "sonivar: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

// The match is exact and case-sensitive: "flac" gives kOutputFlac, "FLAC" gives 0, which the
// caller takes as unknown.
int OutputTypeNamed(const char* name) {
  const struct {
    const char* name;
    int type;
  } types[] = {{"flac", kOutputFlac}, {"ogg", kOutputOgg}, {"wav", kOutputWav}, {"aiff", kOutputAif}};
  for (const auto& t : types)
    if (std::strcmp(name, t.name) == 0) return t.type;
  return 0;
}

// The songs of the items, in the order a song list made of them has them. False when the
// list could not be made.
bool SongsOf(const std::vector<const char*>& items, std::vector<std::string>* songs) {
  // The song list code writes its lines into a temporary file, which is rewound and read back one
  // path per line. The file disappears when it is closed.
  SongListMaking making;
  making.list = std::tmpfile();
  if (making.list == nullptr) return false;
  svSongListAddItems(&making, static_cast<int>(items.size()), items.data());
  std::rewind(making.list);
  // Two more than a path's capacity, for the line end and the closing null.
  char line[kPathCapacity + 2];
  while (std::fgets(line, sizeof line, making.list) != nullptr) {
    std::string song(line);
    while (!song.empty() && (song.back() == '\n' || song.back() == '\r')) song.pop_back();
    if (!song.empty()) songs->push_back(song);
  }
  // A write error is reported after reading, so songs may already hold part of the list when this
  // returns false.
  const bool ok = making.writeerror == 0;
  std::fclose(making.list);
  return ok;
}

// SIGINT, SIGTERM and SIGHUP stop the conversion: the running songs' partial files are
// removed and the summary still printed. The signals are taken by a thread of their own
// (sigwait), blocked in every other thread of the process from here on.
class InterruptWatch {
 public:
  explicit InterruptWatch(ConvertControl& control) {
    sigemptyset(&set_);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, kWake}) sigaddset(&set_, sig);
    // Blocked before the thread below is created: a new thread inherits the mask, and sigwait
    // needs its signals blocked. Threads started later by the same caller, such as the pool's,
    // inherit it too, so a Ctrl-C reaches sigwait instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &set_, &old_);
    thread_ = std::thread([this, &control] {
      int sig = 0;
      // The loop goes on after a signal, so a second Ctrl-C just cancels again and signal_ keeps
      // the latest one.
      while (sigwait(&set_, &sig) == 0) {
        if (sig == kWake) return;
        signal_ = sig;
        control.Cancel();
      }
    });
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  ~InterruptWatch() { Finish(); }

  // Ends the watch; the signal that stopped the conversion, or 0.
  int Finish() {
    // The joinable test lets Finish run twice, once by the caller and again from the destructor.
    // kWake is blocked, so it stays pending if the thread has not reached sigwait yet and is not
    // lost. The old mask comes back after the join.
    if (thread_.joinable()) {
      pthread_kill(thread_.native_handle(), kWake);
      thread_.join();
      pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    return signal_.load();
  }

 private:
  static constexpr int kWake = SIGUSR2;
  sigset_t set_;
  sigset_t old_;
  std::atomic<int> signal_{0};
  std::thread thread_;
};

}  // namespace

int svConvertMain(int argc, char** argv) {
  if (argc < 3) return Usage(nullptr);
  const int type = OutputTypeNamed(argv[2]);
  if (type == 0) return Usage("unknown output type");
  std::string folder;
  int jobs = 0;  // the settings' number
  std::vector<const char*> items;
  for (int i = 3; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--to") == 0 || std::strcmp(a, "--jobs") == 0) {
      if (i + 1 >= argc) return Usage("missing value");
      const char* value = argv[++i];
      // The third character tells the two options apart: "--to" has 't' there, "--jobs" has 'j'.
      if (a[2] == 't') {
        folder = value;
        continue;
      }
      char* end = nullptr;
      const long n = std::strtol(value, &end, 10);
      // "8x" stops at the x and an empty value consumes nothing, so both are refused. A number too
      // large for long comes back as its limit and fails the range test.
      if (end == value || *end != '\0' || n < 1 || n > 1024) return Usage("bad --jobs");
      jobs = static_cast<int>(n);
      continue;
    }
    items.push_back(a);
  }
  if (items.empty()) return Usage("no songs given");
  // Placed after the argument checks, so bad arguments return 2 without starting anything.
  if (StartupHeadless() != 0) return 1;
  if (jobs == 0) jobs = ConvertJobsInUse(g_conversion);
  if (folder.empty()) folder = OutputFolderOfType(type);
  if (!svDirExists(folder.c_str()) && svCreateDir(folder.c_str()) != 0) {
    std::fprintf(stderr, "sonivar: cannot create the output folder '%s'\n", folder.c_str());
    return 2;
  }
  std::vector<std::string> songs;
  if (!SongsOf(items, &songs)) {
    std::fprintf(stderr, "sonivar: cannot list the songs (see the log)\n");
    return 1;
  }
  if (songs.empty()) {
    std::fprintf(stderr, "sonivar: no songs found\n");
    return 1;
  }
  CleanPartialFiles(folder);  // what a killed conversion into the folder left
  const std::vector<ConvertJob> work = ConvertJobs(songs, type, folder);
  ConvertControl control;
  // Declared after control because its thread holds a reference to it: on leaving, the watch is
  // destroyed first.
  InterruptWatch watch(control);
  const ConvertSummary summary =
      ConvertSongs(work, type, jobs, &control, [&work](size_t i, ConvertResult result) {
        if (result == ConvertResult::kWritten)
          std::printf("%s\n", work[i].output.c_str());
        else if (result == ConvertResult::kFailed)
          std::printf("failed: %s (see the log)\n", work[i].song.c_str());
        std::fflush(stdout);
      });
  const int signal = watch.Finish();
  std::printf("%d files written, %d failed, %.2f s, %.1f x realtime\n", summary.written,
              summary.failed, summary.seconds,
              summary.seconds > 0 ? summary.soundseconds / summary.seconds : 0.0);
  // An interruption takes precedence over failed songs in the exit code. SIGINT is 2, so Ctrl-C
  // returns 130, even when it came after the last song had ended.
  if (signal != 0) {
    std::printf("interrupted: %d songs not converted\n", summary.stopped);
    return 128 + signal;
  }
  return summary.failed == 0 ? 0 : 1;
}
