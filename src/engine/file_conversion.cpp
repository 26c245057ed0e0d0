/*
 * Writes the songs of the current list to files on a pool of threads, and keeps the progress and
 * the closing summary for that run as well as for the player's one-song-at-a-time output.
 * StartConversion picks the songs, builds the jobs and leaves a Run with its own thread in g_run;
 * pool threads append results under a lock and wake the player. ConversionStep, repeated on the
 * GUI thread, moves the results into g_tally; the step that finds the run finished joins the
 * thread, frees the run and shows the summary. The player's form feeds the same g_tally through
 * ConversionSongStarted, ConversionSongEnded and ConversionSessionEnded, in that order.
 */
#include "engine/file_conversion.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/player_state.h"
#include "core/song_types.h"
#include "core/text_format.h"
#include "engine/convert_pool.h"
#include "engine/play_loop.h"
#include "engine/player_display.h"
#include "engine/player_output.h"
#include "engine/song_buffer.h"
#include "output/file_output.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "platform/warning.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/convert_settings.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "songlist/list_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// The conversion under way, by either form (GUI thread).
struct Tally {
  bool active = false;
  int total = 0;    // songs to write
  int started = 0;  // songs started
  int done = 0;     // songs ended
  int written = 0;
  int failed = 0;
  int64_t writtenms = 0;  // length of the songs written
  std::string folder;
  std::string current;  // the song started last
  Clock::time_point start;
};
Tally g_tally;

// The parallel run. The pool's threads touch only control, the finished songs (under
// lock) and finished.
struct Run {
  std::vector<ConvertJob> jobs;
  std::vector<int32_t> indexes;  // each job's song in the list
  // Copied at the start, because another list may be open by the time a song ends; the marks of
  // that other list are then left alone.
  std::string listpath;          // the list whose marks the run sets
  int type = 0;
  int threads = 1;
  ConvertControl control;
  std::mutex lock;  // guards ended
  std::vector<std::pair<size_t, ConvertResult>> ended;
  // Set after summary is written. Because it is atomic, a GUI thread that reads true also sees the
  // complete summary, which therefore needs no lock.
  std::atomic<bool> finished{false};
  ConvertSummary summary;  // the pool's thread, read after finished
  // Must be joined before the Run is destroyed: the destructor of a std::thread that is still
  // joinable ends the program.
  std::thread thread;
};
std::unique_ptr<Run> g_run;

double Elapsed() { return std::chrono::duration<double>(Clock::now() - g_tally.start).count(); }

std::string Duration(double seconds) {
  // Rounds to the nearest second (61.6 becomes 62) and holds the value to 0..359999, that is 99 h
  // 59 min 59 s, so a wild early estimate still gives a bounded text.
  return FormatSeconds(static_cast<int32_t>(std::clamp(seconds, 0.0, 359999.0) + 0.5));
}

std::string NameOf(const std::string& path) {
  char name[kPathCapacity];
  if (!HasAudioExtension(path.c_str()) ||
      FilenameFromPathname(path.c_str(), name, sizeof name) != 0)
    return path;
  return name;
}

int FileOutputWindow() {
  const int type = svSetLoad(g_sets.output);
  // The test needs the file types to be consecutive values. -1 stands for an output that is not a
  // file, which callers take as no window to update.
  return type >= kOutputOgg && type <= kOutputAif ? WindowOutOfType(type) : -1;
}

void Begin(int total, const std::string& folder) {
  CleanPartialFiles(folder);  // what a killed conversion into the folder left
  // End clears just the active flag, so the counts of the conversion before are still here and
  // would be added to.
  g_tally = Tally{};
  g_tally.active = true;
  g_tally.total = total;
  g_tally.folder = folder;
  g_tally.start = Clock::now();
}

// The title and the File Output window's bar; part: the running songs' parts done,
// seconds: their sound converted so far.
void ShowProgress(double part, double seconds) {
  if (!g_tally.active) return;
  std::string title;
  if (ConversionTitle(&title) && WindowExists(WINDOWMAIN) && g_titlerestore == 0)
    WindowSetTitle(WINDOWMAIN, title.c_str());
  const int window = FileOutputWindow();
  if (window < 0 || !WindowExists(window)) return;
  const double total = std::max(g_tally.total, 1);
  // Ended songs count whole and running ones by their part: 3 done and 0.5 under way of 10 give
  // 0.35, which sets the gauge to 350 of 1000.
  const double fraction = std::clamp((g_tally.done + part) / total, 0.0, 1.0);
  GaugeSetValue(window, ID_OUTGAUGE, static_cast<int>(fraction * 1000.0 + 0.5));
  const double elapsed = Elapsed();
  const double sound = static_cast<double>(g_tally.writtenms) / 1000.0 + seconds;
  std::string text = StrFormat("%d of %d done, %s elapsed", g_tally.done, g_tally.total,
                               Duration(elapsed).c_str());
  // The time left assumes the pace so far: 60 s elapsed at a fraction of 0.25 means 240 s in all,
  // so 180 s left. At fraction 0 there is nothing to divide by.
  if (fraction > 0.0) text += ", " + Duration(elapsed / fraction - elapsed) + " left";
  if (elapsed > 0.0 && sound > 0.0) text += StrFormat(", %.1f x realtime", sound / elapsed);
  StaticTextSetText(window, ID_OUTPROGRESS, text.c_str());
}

// The end: one summary box, unless the user stopped the conversion or quits (a log line
// then).
void End(bool stopped, int notconverted) {
  if (!g_tally.active) return;
  const Tally t = g_tally;
  // Cleared before the message box opens, so ConversionTitle and ShowProgress already take the
  // conversion as over while the box is up.
  g_tally.active = false;
  const double elapsed = Elapsed();
  const double sound = static_cast<double>(t.writtenms) / 1000.0;
  std::string text = StrFormat("%d %s written to\n\n'%s'\n\nin %.1f s", t.written,
                               t.written == 1 ? "file" : "files", t.folder.c_str(), elapsed);
  if (elapsed > 0.0 && sound > 0.0) text += StrFormat(" (%.1f x realtime)", sound / elapsed);
  text += ".";
  if (t.failed > 0)
    text += StrFormat("\n\n%d %s failed (see the log).", t.failed, t.failed == 1 ? "song" : "songs");
  const int window = FileOutputWindow();
  if (window >= 0 && WindowExists(window)) {
    GaugeSetValue(window, ID_OUTGAUGE, stopped ? 0 : 1000);
    StaticTextSetText(window, ID_OUTPROGRESS,
                      StrFormat("%d of %d written%s", t.written, t.total, stopped ? ", stopped" : "")
                          .c_str());
  }
  if (stopped || g_quitafter != 0) {
    svLog("Conversion stopped: %d files written, %d failed, %d not converted", t.written, t.failed,
          notconverted);
    return;
  }
  ShowMessage(text.c_str(), "Conversion done", SV_OK | SV_ICON_INFORMATION);
}

// The songs of the current list by their list index (the lines playable now, as the
// fill counts them).
std::vector<std::string> ListSongs() {
  std::vector<std::string> songs;
  StdioFile list(svfopen(g_songlistpath, "r"));
  if (!list) {
    svLog("StartConversion svfopen '%s'", g_songlistpath);
    return songs;
  }
  char line[kPathCapacity];
  // Lines passed over take no index, which keeps these positions in step with l_songrec: a
  // comment, song A, an unplayable line and song B give A index 0 and B index 1. A different
  // filter here would set marks on the wrong songs.
  while (svfgets(line, sizeof line, list.get()) != nullptr)
    if (!IsCommentLine(line) && FileIsPlayableNow(line)) songs.emplace_back(line);
  return songs;
}

// The songs Play writes: not marked played, or all with "Repeat Played".
bool Wanted(int32_t index) {
  return g_sets.repeatplayed != 0 ||
         (static_cast<size_t>(index) < l_songrec.size() && l_songrec[index] == 0);
}

// Asks before files that exist are replaced; true to go on.
bool MayOverwrite(const std::vector<ConvertJob>& jobs) {
  int exist = 0;
  const std::string* first = nullptr;
  for (const ConvertJob& job : jobs)
    if (!job.output.empty() && svFileExists(job.output.c_str()) && exist++ == 0) first = &job.output;
  if (exist == 0) return true;
  const std::string question =
      exist == 1 ? StrFormat("Output file already exists and will be overwritten\n\n'%s'", first->c_str())
                 : StrFormat("%d output files already exist and will be overwritten, among them\n\n'%s'",
                             exist, first->c_str());
  return ShowMessage(question.c_str(), "CONTINUE ?", SV_YES_NO | SV_ICON_QUESTION) == SV_YES;
}

// The ended songs of the run taken in: the written ones marked played in their list.
void TakeEnded(Run& run) {
  std::vector<std::pair<size_t, ConvertResult>> ended;
  {
    std::lock_guard<std::mutex> hold(run.lock);
    // The lock is held just for the exchange of two vectors, so pool threads that report a result
    // do not wait while the marks are set below.
    ended.swap(run.ended);
  }
  const bool samelist = run.listpath == g_songlistpath;
  for (const auto& [i, result] : ended) {
    ++g_tally.done;
    if (result == ConvertResult::kFailed) ++g_tally.failed;
    if (result != ConvertResult::kWritten) continue;
    ++g_tally.written;
    const int32_t k = run.indexes[i];
    // A song that already carries a mark, as it can with Repeat Played, is not counted again, so
    // g_nplayed does not run ahead of the marks.
    if (samelist && static_cast<size_t>(k) < l_songrec.size() && l_songrec[k] == 0) {
      l_songrec[k] = 1;
      ++g_nplayed;
    }
  }
}

}  // namespace

void LoadConversionSettings() {
  const std::string path = ConvertSettingsPath();
  if (path.empty() || LoadConvertSettings(path, &g_conversion) != 0) g_conversion = ConvertSettings{};
}

void SetConvertJobs(int jobs) {
  g_conversion.jobs = std::clamp(jobs, 0, kConvertJobsMax);
  const std::string path = ConvertSettingsPath();
  if (!path.empty()) SaveConvertSettings(path, g_conversion);
}

bool ConversionWanted() {
  const int type = svSetLoad(g_sets.output);
  return type >= kOutputOgg && type <= kOutputAif && g_sets.singleplay == 0 && g_request == 0 &&
         g_jump == 0 && g_keeploaded == 0 && ConvertJobsInUse(g_conversion) > 1;
}

int StartConversion() {
  const int type = svSetLoad(g_sets.output);
  const std::string folder = OutputFolderOfType(type);
  if (!OutputFolderExists(folder)) return kStepStopped;
  auto run = std::make_unique<Run>();
  run->type = type;
  run->listpath = g_songlistpath;
  const std::vector<std::string> songs = ListSongs();
  std::vector<std::string> chosen;
  // k runs over every song, played or not, so indexes keeps list positions: with song 1 of 0..2
  // already played, jobs 0 and 1 stand for songs 0 and 2.
  for (int32_t k = 0; k < static_cast<int32_t>(songs.size()); ++k) {
    if (!Wanted(k)) continue;
    chosen.push_back(songs[k]);
    run->indexes.push_back(k);
  }
  if (chosen.empty()) {
    ShowWarning(kAllPlayedWarning);
    return kStepStopped;
  }
  run->jobs = ConvertJobs(chosen, type, folder);
  if (!MayOverwrite(run->jobs)) return kStepStopped;
  run->threads = ConvertJobsInUse(g_conversion);
  // Begun after the overwrite question, so the time the user takes to answer does not count as
  // elapsed, and before the thread starts, so the cleaning of partial files does not meet those of
  // this run.
  Begin(static_cast<int>(run->jobs.size()), folder);
  g_tally.current = run->jobs.front().song;  // the first to start
  // The thread keeps this plain pointer. Moving the unique_ptr into g_run leaves the Run at its
  // address, and the functions that free it join the thread first.
  Run* r = run.get();
  run->thread = std::thread([r] {
    r->summary = ConvertSongs(r->jobs, r->type, r->threads, &r->control,
                              [r](size_t i, ConvertResult result) {
                                {
                                  std::lock_guard<std::mutex> hold(r->lock);
                                  r->ended.emplace_back(i, result);
                                }
                                WakePlayerSoon();
                              });
    // The wake follows the flag, so that a step comes after it and sees the end even if the last
    // song's wake was used up before.
    r->finished = true;
    WakePlayerSoon();
  });
  g_run = std::move(run);
  g_playstate = kPlayConverting;
  ShowProgress(0.0, 0.0);
  return 0;
}

int ConversionStep() {
  if (!g_run) return kStepStopped;
  Run& run = *g_run;
  if (g_stopall.load() != 0 && !run.control.Cancelled()) run.control.Cancel();
  // Read before TakeEnded: when it is true, each result is already in ended and the call below
  // takes the last of them. Read afterwards, a song ending between the two would be lost with the
  // run.
  const bool finished = run.finished.load();
  TakeEnded(run);
  const ConvertControl::Progress p = run.control.Snapshot();
  g_tally.started = p.started;
  g_tally.current = p.current;
  ShowProgress(p.running, p.runningseconds);
  if (!finished) return 0;
  run.thread.join();
  g_tally.writtenms = static_cast<int64_t>(run.summary.soundseconds * 1000.0 + 0.5);
  const bool stopped = run.control.Cancelled();
  const int notconverted = run.summary.stopped;
  // What End needs was copied above, since this frees the run. It goes first so that
  // ConversionRuns is already false while the summary box is up.
  g_run.reset();
  if (!IsAudioCdListCurrent()) SaveSettings();
  End(stopped, notconverted);
  ShowFileOutputPlan();
  return kStepStopped;
}

bool ConversionRuns() { return g_run != nullptr; }

void EndConversion() {
  if (!g_run) return;
  g_run->control.Cancel();
  g_run->thread.join();
  g_run.reset();  // what the pool posted finds no run
  g_tally.active = false;
}

void ConversionSongStarted(const char* display, int total) {
  if (!g_tally.active) Begin(total, OutputFolderOfType(svSetLoad(g_sets.output)));
  ++g_tally.started;
  // The total was counted at the first song. If more songs start than that, it grows along: the
  // sixth song of a counted 5 shows as 6 of 6.
  g_tally.total = std::max(g_tally.total, g_tally.started);
  g_tally.current = display;
  ShowProgress(0.0, 0.0);
}

void ConversionSongEnded(ConvertResult result, int64_t ms) {
  if (!g_tally.active) return;
  ++g_tally.done;
  if (result == ConvertResult::kWritten) {
    ++g_tally.written;
    g_tally.writtenms += ms;
  } else if (result == ConvertResult::kFailed) {
    ++g_tally.failed;
  }
}

void ConversionTick(double part, double seconds) { ShowProgress(part, seconds); }

void ConversionSessionEnded(bool stopped) {
  End(stopped, g_tally.total - g_tally.done);
  ShowFileOutputPlan();
}

bool ConversionTitle(std::string* title) {
  if (!g_tally.active) return false;
  // A null title just asks whether a conversion runs. The number shown below is at least 1,
  // because started is still 0 when StartConversion draws the first progress.
  if (title == nullptr) return true;
  *title = StrFormat("Converting %d of %d: %s", std::max(g_tally.started, 1), g_tally.total,
                     NameOf(g_tally.current).c_str());
  return true;
}

void ShowFileOutputPlan() {
  const int window = FileOutputWindow();
  if (window < 0 || !WindowExists(window)) return;
  std::string plan;
  if (g_sets.singleplay != 0) {
    plan = "Single Play is on: Play writes only the current song. Turn it off to write the list.";
  } else if (g_sets.repeatplayed != 0) {
    plan = StrFormat("Play writes all %d songs of the list (Repeat Played is on).", g_nsongs);
  } else {
    // With 12 songs and 5 marked, 7 are left. The floor of 0 covers a mark count above the song
    // count.
    const int left = std::max(g_nsongs - g_nplayed, 0);
    plan = StrFormat("Play writes the %d %s of the list not yet played", left,
                     left == 1 ? "song" : "songs");
    if (g_nplayed > 0)
      plan += StrFormat("; %d marked played %s skipped (Zero List includes them)", g_nplayed,
                        g_nplayed == 1 ? "is" : "are");
    plan += ".";
  }
  if (g_sets.singleplay == 0 && g_sets.looplist != 0) plan += " It stops at the list's end.";
  StaticTextSetText(window, ID_OUTPLAN, plan.c_str());
}
