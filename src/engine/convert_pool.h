// The conversion pool: songs converted to files of one output type on a number of
// threads at once, each thread taking the next song with a decode session and a file
// stage of its own (the engine's headless converter, `sonivar --convert`).
//
// Threads: ConvertSongs runs on the caller's thread and returns when every song is done;
// the settings (g_sets) must not change meanwhile. The report callback runs on the pool's
// threads, one call at a time. A ConvertControl may be used from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

struct DecodeSession;

// One song to convert and the file it becomes.
struct ConvertJob {
  std::string song;    // the song's path
  std::string output;  // the output file's full path ("" : the song cannot be converted)
  double gain = 1.0;   // its gain factor (ReplayGain)
};

// What a conversion did.
struct ConvertSummary {
  int written = 0;           // files written
  int failed = 0;            // songs that failed
  int stopped = 0;           // songs cut short or never started after Cancel
  double seconds = 0;        // wall time
  double soundseconds = 0;   // length of the songs written
};

// How a song's conversion ended.
enum class ConvertResult { kWritten, kFailed, kStopped };

// A conversion's brake and gauge, shared by the pool's threads and its owner.
class ConvertControl {
 public:
  // Where the conversion stands.
  struct Progress {
    int done = 0;              // songs ended (written, failed or stopped)
    int written = 0;
    double soundseconds = 0;   // length of the songs written
    double running = 0;        // the running songs' parts done, summed (0..1 each)
    double runningseconds = 0; // the running songs' sound converted so far
    int started = 0;           // songs started
    std::string current;       // the song started last ("" before the first)
  };

  // Running songs stop (their partial files are removed) and no other song starts.
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }
  Progress Snapshot() const;

  // ---- The pool's side ----
  // A song starts on session s (stopped at once when the conversion is cancelled).
  void Started(DecodeSession* s, const std::string& song);
  // The song of session s ended; ms: the length written (0 unless written).
  void Ended(DecodeSession* s, ConvertResult result, int64_t ms);

 private:
  struct Running {
    DecodeSession* session;
    std::string song;
  };
  mutable std::mutex lock_;  // guards everything below but cancelled_
  std::vector<Running> running_;
  int started_ = 0;
  std::string laststarted_;
  int done_ = 0;
  int written_ = 0;
  int64_t writtenms_ = 0;
  std::atomic<bool> cancelled_{false};
};

// The jobs of songs converted to output type type (kOutputOgg..kOutputAif) in folder:
// each named as the player names its output files (OutputFilePath of the song's file
// name; an Audio CD track by its path), with its gain (FileOutputSongGain). A second song
// with the same output file name, or a song whose output file would be the song
// itself, gets no output ("ConvertJobs output file used twice '%s'", "ConvertJobs
// output file is the song itself '%s'"). Runs on the caller's thread.
std::vector<ConvertJob> ConvertJobs(const std::vector<std::string>& songs, int type,
                                    const std::string& folder);

// Converts the jobs to files of output type type with the settings' format options, on
// min(threads, jobs) threads (threads < 1: one). An existing output file is replaced. A
// song that fails (no play function, its output never opened, or its output or file
// failed) leaves no file behind. report(index, result) after each song (index into jobs),
// in the order they end. control (may be null) can stop the conversion and tells its
// progress; a song it stops counts as stopped, and the songs not yet started as well.
// Each file gets its song's tags (FileSongMetadata); for an Audio CD track, when no CD
// drive is known yet, the drives are scanned first, on the caller's thread; CD tracks
// are converted one at a time (the drive layer reads one track at a time).
ConvertSummary ConvertSongs(std::span<const ConvertJob> jobs, int type, int threads,
                            ConvertControl* control,
                            const std::function<void(size_t, ConvertResult)>& report);
