#include "engine/loudness_commands.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/player_state.h"
#include "core/song_types.h"
#include "engine/controls_busy.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "platform/warning.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/loudness_cache.h"
#include "songlist/list_file.h"
#include "songlist/loudness_scan.h"

namespace {

constexpr const char* kScanName = "Scan Loudness";

struct Stamp {
  int64_t size = 0;
  int64_t mtime = 0;
};

// The scan under way. GUI thread; the scan's thread reaches it only through functions
// posted to the GUI thread, which check the run's number first.
struct ScanRun {
  uint64_t number = 0;
  std::vector<std::string> paths;
  std::vector<Stamp> stamps;  // each song file's size and time before it was scanned
  LoudnessScanThread thread;
};
std::unique_ptr<ScanRun> g_scan;
uint64_t g_scannumber = 0;

void Title(const std::string& text) {
  if (WindowExists(WINDOWMAIN)) WindowSetTitle(WINDOWMAIN, text.c_str());
}

std::string Progress(int done, int total) {
  return std::string(kScanName) + "... " + std::to_string(done) + "/" + std::to_string(total);
}

// The song files of the current list, in list order, with their stamps: the lines
// that are playable now, without Audio CD tracks.
void CollectSongs(ScanRun* run) {
  StdioFile list(svfopen(g_songlistpath, "r"));
  if (!list) {
    svLog("OnMenuScanLoudness svfopen '%s'", g_songlistpath);
    return;
  }
  char line[kPathCapacity];
  while (svfgets(line, sizeof line, list.get()) != nullptr) {
    if (IsCommentLine(line) || GetSongType(line) == kSongTypeCda || !FileIsPlayableNow(line))
      continue;
    Stamp stamp;
    if (!LoudnessFileStamp(line, &stamp.size, &stamp.mtime)) continue;
    run->paths.emplace_back(line);
    run->stamps.push_back(stamp);
  }
}

// The cache entries of a finished scan: every song measured, with the album figures.
LoudnessEntries EntriesOf(const ScanRun& run, const LoudnessResult& r) {
  LoudnessEntries entries;
  for (size_t i = 0; i < r.tracks.size() && i < run.stamps.size(); ++i) {
    const TrackLoudness& t = r.tracks[i];
    if (!t.ok) continue;
    LoudnessEntry e;
    e.size = run.stamps[i].size;
    e.mtime = run.stamps[i].mtime;
    e.trackgain = t.gain;
    e.trackpeak = t.peak;
    e.albumgain = r.albumok ? r.albumgain : t.gain;
    e.albumpeak = r.albumok ? r.albumpeak : t.peak;
    entries[t.path] = e;
  }
  return entries;
}

// The end of the run number: its thread has handed over the result.
void Finish(uint64_t number, const LoudnessResult& r) {
  if (!g_scan || g_scan->number != number) return;
  std::unique_ptr<ScanRun> run = std::move(g_scan);
  run->thread.Join();
  if (r.cancelled) {
    Title(std::string(kScanName) + " cancelled");
  } else {
    StoreLoudness(EntriesOf(*run, r));
    Title(std::string(kScanName) + " done");
  }
  ControlsIdle();
}

}  // namespace

bool LoudnessScanRuns() { return g_scan != nullptr; }

void CancelLoudnessScan() {
  if (g_scan) g_scan->thread.Cancel();
}

void EndLoudnessScan() {
  if (!g_scan) return;
  g_scan->thread.Cancel();
  g_scan->thread.Join();
  g_scan.reset();  // what the thread posted finds no run and does nothing
}

void OnMenuScanLoudness() {
  if (g_scan) {
    CancelLoudnessScan();
    return;
  }
  if (PlaySessionRuns()) {
    ShowWarning((std::string(kScanName) + "... Stop first").c_str());
    return;
  }
  auto run = std::make_unique<ScanRun>();
  if (g_songlistpath[0] != '\0') CollectSongs(run.get());
  if (run->paths.empty()) {
    svLog("OnMenuScanLoudness no playable songs in song list '%s'", g_songlistpath);
    Title(std::string(kScanName) + ": no songs");
    return;
  }
  run->number = ++g_scannumber;
  const uint64_t number = run->number;
  const int total = static_cast<int>(run->paths.size());
  ControlsBusy();
  Title(Progress(0, total));
  g_scan = std::move(run);
  g_scan->thread.Start(
      g_scan->paths,
      [number](int done, int all) {
        PostToGui([number, done, all] {
          if (g_scan && g_scan->number == number) Title(Progress(done, all));
        });
      },
      [number](LoudnessResult r) {
        auto result = std::make_shared<LoudnessResult>(std::move(r));
        PostToGui([number, result] { Finish(number, *result); });
      });
}
