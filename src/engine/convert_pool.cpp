/*
 * Turns a list of songs into output files on several threads. ConvertJobs settles the names and
 * gains beforehand, on one thread, so that no two jobs write to the same path. ConvertSongs then
 * lets its threads draw job indexes from a shared counter, and ConvertOne runs each song through
 * its own decode session and output stage. ConvertControl holds pointers to the running sessions,
 * through which a cancel reaches the decoders and a snapshot reads their progress; a session must
 * therefore be registered before it plays and removed before it is destroyed.
 */
#include "engine/convert_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "cd/cd_drives.h"
#include "core/decode_session.h"
#include "core/song_types.h"
#include "decoders/decoder_table.h"
#include "engine/player_output.h"
#include "songlist/list_file.h"
#include "engine/replay_gain_commands.h"
#include "engine/song_tags.h"
#include "decoders/replay_gain.h"
#include "output/file_output.h"
#include "output/output_stage.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "platform/paths_limits.h"

namespace {

// A stage's front that notes whether the song's output opened.
class OpenWatch final : public DecodeOutput {
 public:
  explicit OpenWatch(OutputStage& stage) : stage_(stage) {}
  int Open(DecodeSession& s) override {
    const int result = stage_.Open(s);
    // Stays true once set. A decoder that returns without ever opening its output leaves it false,
    // and ConvertOne then counts the song as failed.
    if (result == 1) opened_ = true;
    return result;
  }
  int Write(DecodeSession& s, void* data, int len) override { return stage_.Write(s, data, len); }
  int Flush(DecodeSession& s) override { return stage_.Flush(s); }
  int HandingOver() const override { return stage_.HandingOver(); }
  bool Opened() const { return opened_; }

 private:
  OutputStage& stage_;
  bool opened_ = false;  // the decode's thread, read by it after the play function
};

// Converts one song; *ms: its length when written.
ConvertResult ConvertOne(const ConvertJob& job, int type, const FileFormatOptions& options,
                         ConvertControl* control, int64_t* ms) {
  *ms = 0;
  // ConvertJobs leaves the output empty for a song it refused; such a job fails here before
  // anything is opened.
  if (job.output.empty()) return ConvertResult::kFailed;
  if (job.song.size() >= static_cast<size_t>(kPathCapacity)) {
    svLog("ConvertSongs song path too long '%s'", job.song.c_str());
    return ConvertResult::kFailed;
  }
  DecodeSession session;  // no marks: no Repeat
  session.type = GetSongType(job.song.c_str());
  std::snprintf(session.path, sizeof session.path, "%s", job.song.c_str());
  session.fromfile = 1;
  session.gain = job.gain;
  const DecoderEntry& decoder = DecoderForType(session.type);
  if (decoder.play == nullptr) {
    svLog("ConvertSongs no decoder for '%s'", job.song.c_str());
    return ConvertResult::kFailed;
  }
  OutputStage stage(OutputTarget::File(type, job.output, options), StageOwnerWords{});
  if (stage.SetUp() != 0) return ConvertResult::kFailed;
  // The song's full tags for its file; the tag cache gets its entry when it had none.
  ReplayGainInfo tagged;
  stage.SetSongMetadata(FileSongMetadata(
      ReadSongTagsToCache(job.song.c_str(), {}, &tagged, LookupSongTags(job.song.c_str())),
      job.gain));
  OpenWatch watch(stage);
  session.output = &watch;
  // Registered before play so that Cancel can reach the session. If the cancel came earlier, the
  // stop request is already set when the decoder starts.
  if (control != nullptr) control->Started(&session, job.song);
  decoder.play(session);
  stage.Close(1);
  std::string file;
  // Read once, after the file is closed, so the result and the file's removal agree. A cancel that
  // arrives before this point marks even a fully decoded song as stopped, and its file is removed.
  const bool stopped = control != nullptr && control->Cancelled();
  // The decoder's own return is not used; success is put together from four signs: no file
  // failure, an output that opened, no cancel, and no kStopOutputDone in the session's stop word.
  bool ok = stage.TakeFileFailure(&file) == 0 && watch.Opened() && !stopped &&
            (session.stop.load() & kStopOutputDone) == 0;
  stage.TearDown();
  if (ok) *ms = session.duration.load();
  const ConvertResult result =
      ok ? ConvertResult::kWritten : stopped ? ConvertResult::kStopped : ConvertResult::kFailed;
  // Must come before this function returns: the control keeps a bare pointer to the session, which
  // lives on this stack.
  if (control != nullptr) control->Ended(&session, result, *ms);
  // Follows TearDown, so the stage is finished with the file before it is deleted.
  if (!ok && svFileExists(job.output.c_str())) svunlink(job.output.c_str());
  return result;
}

}  // namespace

std::vector<ConvertJob> ConvertJobs(const std::vector<std::string>& songs, int type,
                                    const std::string& folder) {
  std::vector<ConvertJob> jobs;
  std::set<std::string> used;
  for (const std::string& song : songs) {
    ConvertJob job;
    job.song = song;
    char name[kPathCapacity];
    // A song without an audio file extension, such as a CD track, is named by its whole path
    // instead of a file name.
    const bool file = HasAudioExtension(song.c_str());
    if (file && FilenameFromPathname(song.c_str(), name, sizeof name) != 0) {
      jobs.push_back(std::move(job));
      continue;
    }
    std::string path;
    if (OutputFilePath(folder, file ? std::string(name) : song, type, &path) == 0) {
      // The first song keeps the path: a/x.mp3 and b/x.mp3 lead to the same output file, so the
      // second gets none. Its job is still added below, which keeps jobs and songs at the same
      // indexes.
      if (!used.insert(path).second) {
        svLog("ConvertJobs output file used twice '%s'", path.c_str());
      } else if (SameFile(path.c_str(), song.c_str())) {
        svLog("ConvertJobs output file is the song itself '%s'", path.c_str());
      } else {
        job.output = path;
        job.gain = FileOutputSongGain(song.c_str());
      }
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

void ConvertControl::Cancel() {
  // The flag and the walk over running_ share one lock with Started. A song starting at the same
  // moment is either in the list already or sees cancelled_ afterwards; none slips through.
  std::lock_guard<std::mutex> hold(lock_);
  cancelled_ = true;
  for (Running& r : running_) r.session->stop.fetch_or(kStopRequested);
}

void ConvertControl::Started(DecodeSession* s, const std::string& song) {
  std::lock_guard<std::mutex> hold(lock_);
  if (cancelled_.load()) s->stop.fetch_or(kStopRequested);
  running_.push_back({s, song});
  ++started_;
  laststarted_ = song;
}

void ConvertControl::Ended(DecodeSession* s, ConvertResult result, int64_t ms) {
  std::lock_guard<std::mutex> hold(lock_);
  // Matched by session and not by song, since the same song may be running twice.
  std::erase_if(running_, [s](const Running& r) { return r.session == s; });
  ++done_;
  if (result == ConvertResult::kWritten) {
    ++written_;
    writtenms_ += ms;
  }
}

ConvertControl::Progress ConvertControl::Snapshot() const {
  std::lock_guard<std::mutex> hold(lock_);
  Progress p;
  p.done = done_;
  p.written = written_;
  p.soundseconds = static_cast<double>(writtenms_) / 1000.0;
  for (const Running& r : running_) {
    const int64_t duration = r.session->duration.load();
    // A position past the end is held to the duration, and a duration of 0 makes it 0, so the
    // division below is skipped. At 30000 of 120000 ms a song adds 0.25 to running and 30 to
    // runningseconds.
    const int64_t position = std::clamp<int64_t>(r.session->position.load(), 0, duration);
    if (duration > 0) p.running += static_cast<double>(position) / static_cast<double>(duration);
    p.runningseconds += static_cast<double>(position) / 1000.0;
  }
  p.started = started_;
  p.current = laststarted_;
  return p;
}

ConvertSummary ConvertSongs(std::span<const ConvertJob> jobs, int type, int threads,
                            ConvertControl* control,
                            const std::function<void(size_t, ConvertResult)>& report) {
  const auto start = std::chrono::steady_clock::now();
  // Taken once, before the threads start, so the files of a run share the same format options.
  const FileFormatOptions options = FileFormatOptions::FromSettings();
  // A CD track's tags come from the scan that found its disc, and are taken before the
  // track's own scan: the drives are scanned here when none is known yet.
  if (g_cddrivecount == 0 && std::any_of(jobs.begin(), jobs.end(), [](const ConvertJob& job) {
        return !job.output.empty() && GetSongType(job.song.c_str()) == kSongTypeCda;
      }))
    CdaInitCDRom();
  std::atomic<size_t> next{0};
  std::mutex lock;  // guards summary and the report calls
  // The drive layer reads one CD track at a time (cd/cd_drives.h): CD tracks take turns.
  std::mutex cdtrack;
  ConvertSummary summary;
  int64_t ms = 0;
  auto work = [&] {
    // The atomic counter gives each index to one thread, so no job is done twice. After the last
    // job each thread draws one index past the end and leaves.
    for (size_t i = next++; i < jobs.size(); i = next++) {
      int64_t length = 0;
      std::unique_lock<std::mutex> turn(cdtrack, std::defer_lock);
      // Taken before the cancel test, so a CD track that waited here while the conversion was
      // cancelled is counted as stopped and never started.
      if (GetSongType(jobs[i].song.c_str()) == kSongTypeCda) turn.lock();
      const ConvertResult result = control != nullptr && control->Cancelled()
                                       ? ConvertResult::kStopped
                                       : ConvertOne(jobs[i], type, options, control, &length);
      // Released before the summary lock is taken: the next CD track need not wait for the report,
      // and no thread holds both locks.
      if (turn.owns_lock()) turn.unlock();
      // Held during report as well, so calls do not overlap, but a slow callback holds up other
      // threads that have finished a song.
      std::lock_guard<std::mutex> hold(lock);
      if (result == ConvertResult::kWritten)
        ++summary.written;
      else if (result == ConvertResult::kFailed)
        ++summary.failed;
      else
        ++summary.stopped;
      ms += length;
      if (report) report(i, result);
    }
  };
  // With 8 threads and 3 jobs n is 3; with 0 threads it is 1. Without jobs n is 0, no thread is
  // added and the work call below finds nothing.
  size_t n = threads < 1 ? 1 : static_cast<size_t>(threads);
  if (n > jobs.size()) n = jobs.size();
  std::vector<std::thread> pool;
  // Counts from 1 because the caller's own thread is the first worker.
  for (size_t t = 1; t < n; ++t) pool.emplace_back(work);
  work();
  // After the joins no other thread touches ms or summary, so they are read without the lock.
  for (std::thread& t : pool) t.join();
  summary.soundseconds = static_cast<double>(ms) / 1000.0;
  summary.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return summary;
}
