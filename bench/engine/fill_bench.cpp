// Filling the song memory: a group of 128 songs read from disk by FillSongBuffer, next
// to `cat` reading the same files into /dev/null in the same run, with a cold page
// cache (each file's cached pages dropped before the run; best of three runs) and a warm
// one (best of five). Prints MB/s of both and the ratio fill / cat.
//
//   sonivar_bench_fill [MB per song, default 4] [folder for the songs, default: a new
//                      folder under the system's temporary folder]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/player_state.h"
#include "engine/song_buffer.h"
#include "platform/file_utils.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "settings/default_settings.h"
#include "settings/settings_record.h"
#include "songlist/open_list.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSongs = kMaxLoaded;

// Writes count songs of bytes bytes of changing data, flushed to the disk.
std::vector<std::string> MakeSongs(const fs::path& dir, int count, int64_t bytes) {
  std::vector<std::string> paths;
  std::vector<char> data(static_cast<std::size_t>(bytes));
  for (int i = 0; i < count; ++i) {
    for (std::size_t k = 0; k < data.size(); k += 4096) data[k] = static_cast<char>(i + k);
    std::string path = (dir / ("song" + std::to_string(i) + ".wav")).string();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()) ||
        fsync(fd) != 0) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::exit(1);
    }
    close(fd);
    paths.push_back(path);
  }
  return paths;
}

// Drops the cached pages of the files (they are clean: written and synced).
void DropCache(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      close(fd);
    }
  }
}

// `cat` of all files into /dev/null; true when it exited with 0.
bool Cat(const std::vector<std::string>& paths) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::vector<char*> argv = {const_cast<char*>("cat")};
    for (const std::string& p : paths) argv.push_back(const_cast<char*>(p.c_str()));
    argv.push_back(nullptr);
    execvp("cat", argv.data());
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// One fill of the whole group; true when all songs were loaded.
bool Fill() {
  g_stopall = 0;
  return FillSongBuffer(kBufferMemory) == 0 && g_nloaded == kSongs;
}

// Wall time of fn in seconds, negative when it failed.
double Time(const std::function<bool()>& fn) {
  auto t0 = std::chrono::steady_clock::now();
  bool ok = fn();
  std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
  return ok ? d.count() : -1.0;
}

double BestOfFive(const std::function<bool()>& fn) {
  double best = 1e30;
  for (int i = 0; i < 5; ++i) {
    double t = Time(fn);
    if (t < 0) return t;
    if (t < best) best = t;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t mb = argc > 1 ? std::atoll(argv[1]) : 4;
  if (mb <= 0 || mb * kSongs > 2000) {
    std::fprintf(stderr, "MB per song from 1 to %d\n", 2000 / kSongs);
    return 2;
  }
  fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "sonivar-fill-bench";
  fs::create_directories(dir);
  const std::string home = dir.string();
  svLogSetPath(home + "/svLog.txt");
  svLocksSetDir(home);
  FactorySettings();
  g_sets.logflags = 0;

  const int64_t songbytes = mb * kMegabyte;
  std::vector<std::string> songs = MakeSongs(dir, kSongs, songbytes);
  const std::string list = home + "/bench.svf";
  {
    std::ofstream out(list);
    for (const std::string& s : songs) out << s << "\n";
  }
  std::snprintf(g_songlistpath, sizeof g_songlistpath, "%s", list.c_str());
  g_songlistfile.reset(svfopen(list.c_str(), "r"));
  g_nsongs = kSongs;
  l_songrec.assign(kSongs, 0);
  g_sets.buffersize = static_cast<int32_t>(mb * kSongs + 1);
  if (GetSongMem() != 0) {
    std::fprintf(stderr, "no song memory of %d MB\n", g_sets.buffersize);
    return 1;
  }

  const double total = static_cast<double>(songbytes) * kSongs / kMegabyte;
  std::printf("%d songs of %lld MB (%.0f MB) in %s\n", kSongs, static_cast<long long>(mb), total,
              home.c_str());
  // Cold: every file's pages dropped before each run. A first fill runs on song memory
  // just taken, whose pages are not mapped yet; later fills reuse it (as the player does
  // from group to group). Runs of the three taken in turn.
  double catcold = 1e30, fillfirst = 1e30, fillcold = 1e30;
  bool ok = true;
  for (int run = 0; run < 3 && ok; ++run) {
    DropCache(songs);
    double c = Time([&] { return Cat(songs); });
    FreeSongMem();
    ok = GetSongMem() == 0;
    DropCache(songs);
    double f1 = Time(Fill);
    DropCache(songs);
    double f2 = Time(Fill);
    ok = ok && c > 0 && f1 > 0 && f2 > 0;
    catcold = std::min(catcold, c);
    fillfirst = std::min(fillfirst, f1);
    fillcold = std::min(fillcold, f2);
  }
  // Warm: the files in the page cache.
  Fill();
  double catwarm = BestOfFive([&] { return Cat(songs); });
  double fillwarm = BestOfFive(Fill);
  if (!ok || catwarm < 0 || fillwarm < 0) {
    std::fprintf(stderr, "a run failed (see %s/svLog.txt)\n", home.c_str());
    return 1;
  }
  auto row = [&](const char* what, double cat, double fill) {
    std::printf("%-34s cat %8.0f MB/s   fill %8.0f MB/s   fill/cat %.2f\n", what, total / cat,
                total / fill, cat / fill);
  };
  row("cold cache, first fill", catcold, fillfirst);
  row("cold cache, song memory reused", catcold, fillcold);
  row("warm cache", catwarm, fillwarm);

  FreeSongMem();
  g_songlistfile.reset();
  if (argc <= 2) fs::remove_all(dir);
  return 0;
}
