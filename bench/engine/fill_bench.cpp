// Filling the song memory: a group of 128 songs read from disk by FillSongBuffer, next
// to `cat` reading the same files into /dev/null in the same run, with a cold page
// cache (each file's cached pages dropped before the run) and a warm one. Each run is
// wall time around the whole work (cat as a process, its start-up shown apart; the
// fill in-process), the sides taking turns after a warm-up round (bench/timing.h).
// Prints medians and spread in MB/s and the ratios fill / cat; after each fill the song
// memory must hold every song whole with its bytes.
//
//   sonivar_bench_fill [MB per song, default 4] [folder for the songs, default: a new
//                      folder under the system's temporary folder] [cold rounds, default 3]
//                      [warm rounds, default 5]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "bench/run_tool.h"
#include "bench/timing.h"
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

// `cat` of files into /dev/null; true when it exited with 0.
bool Cat(const std::vector<std::string>& paths) {
  std::vector<std::string> args = {"cat"};
  args.insert(args.end(), paths.begin(), paths.end());
  return bench::Run(args, {nullptr, "/dev/null"});
}

// One fill of the whole group; true when all songs were loaded.
bool Fill() {
  g_stopall = 0;
  return FillSongBuffer(kBufferMemory) == 0 && g_nloaded == kSongs;
}

// The loaded group holds every song whole, with the bytes MakeSongs wrote.
bool FillChecked(const std::vector<std::string>& paths, int64_t bytes) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::span<const unsigned char> got = LoadedSongBytes(paths[i].c_str());
    bool same = static_cast<int64_t>(got.size()) == bytes;
    for (std::size_t k = 0; same && k < got.size(); k += 4096)
      same = got[k] == static_cast<unsigned char>(static_cast<char>(i + k));
    if (!same) {
      std::fprintf(stderr, "the song memory does not hold %s as it is\n", paths[i].c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t mb = argc > 1 ? std::atoll(argv[1]) : 4;
  const int coldrounds = bench::ArgOr(argc, argv, 3, 3), warmrounds = bench::ArgOr(argc, argv, 4, 5);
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
  // from group to group). Warm: the files in the page cache (the warm-up round puts
  // them there). The sides take turns after a warm-up round.
  auto drop = [&] {
    DropCache(songs);
    return true;
  };
  auto cat = [&] { return Cat(songs); };
  auto checked = [&](bool) { return FillChecked(songs, songbytes); };
  const std::string empty = home + "/empty";
  std::ofstream(empty).close();
  std::vector<bench::Side> cold = {
      {"cat, cold cache", drop, cat, nullptr, {}},
      {"fill, cold, song memory just taken",
       [&] {
         FreeSongMem();
         return GetSongMem() == 0 && drop();
       },
       Fill, checked, {}},
      {"fill, cold, song memory reused", drop, Fill, checked, {}},
  };
  std::vector<bench::Side> warm = {
      {"cat, warm cache", nullptr, cat, nullptr, {}},
      {"fill, warm cache", nullptr, Fill, checked, {}},
      {"cat start-up (one empty file)", nullptr, [&] { return Cat({empty}); }, nullptr, {}},
  };
  if (!bench::TimeAlternated(cold, coldrounds) || !bench::TimeAlternated(warm, warmrounds)) {
    std::fprintf(stderr, "a run failed (see %s/svLog.txt)\n", home.c_str());
    return 1;
  }
  std::printf("%d cold and %d warm rounds after a warm-up, sides alternated; median (min..max)\n"
              "(a shared machine moves these)\n",
              coldrounds, warmrounds);
  auto show = [&](const bench::Side& side) {
    const bench::Spread s = bench::SpreadOf(side.seconds);
    std::printf("  %-36s %s = %6.0f MB/s\n", side.name.c_str(), bench::FormatSpread(s).c_str(),
                total / s.median);
    return s.median;
  };
  const double catcold = show(cold[0]), fillfirst = show(cold[1]), fillcold = show(cold[2]);
  const double catwarm = show(warm[0]), fillwarm = show(warm[1]);
  std::printf("  %-36s %s\n", warm[2].name.c_str(), bench::FormatSpread(bench::SpreadOf(warm[2].seconds)).c_str());
  std::printf("ratios fill / cat (MB/s, medians; cat's times hold its start-up):\n"
              "  cold, first fill %.2f; cold, memory reused %.2f; warm %.2f\n",
              catcold / fillfirst, catcold / fillcold, catwarm / fillwarm);
  std::printf("check: every fill held all %d songs with their bytes\n", kSongs);

  FreeSongMem();
  g_songlistfile.reset();
  if (argc <= 2) fs::remove_all(dir);
  return 0;
}
