// The loudness scan: EBU R128 loudness (BS.1770 integrated loudness, gated) and true
// peak of songs, each decoded on a decode session of its own whose output measures the
// 16-bit PCM instead of playing it, and the album loudness over all of them: the
// figures ReplayGain 2.0 needs (settings/loudness_cache.h keeps them).
//
// A mono song is measured as one channel (as BS.1770 weighs a centre channel), two
// channels as left and right.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TrackLoudness {
  std::string path;
  bool ok = false;        // decoded and measured; the figures below are valid
  double loudness = 0;    // integrated loudness, LUFS
  double peak = 0;        // true peak, linear (1.0 is full scale)
  double gain = 0;        // ReplayGain 2.0 gain, dB
  double seconds = 0;     // decoded length
};

struct LoudnessResult {
  std::vector<TrackLoudness> tracks;  // one per song scanned, in order
  bool cancelled = false;             // the scan was cancelled: tracks holds the songs
                                      // measured whole before it, the album is empty
  bool albumok = false;               // at least one song measured
  double albumloudness = 0;           // LUFS, over every measured song
  double albumpeak = 0;               // the highest true peak
  double albumgain = 0;               // dB
};

// The ReplayGain 2.0 gain of a loudness in LUFS.
double ReplayGainOf(double lufs);

// Called after each song with the songs done and the total; on the scan's thread.
using LoudnessProgress = std::function<void(int done, int total)>;

// Scans paths in order on the calling thread. cancel is checked while each song
// decodes; once set, the scan ends at the next block with cancelled set. A song that
// cannot be decoded or measured has ok false (its decoder's or one "ScanLoudness"
// log line says why) and does not count for the album.
LoudnessResult ScanLoudness(const std::vector<std::string>& paths,
                            const std::atomic<bool>& cancel, const LoudnessProgress& progress);

// A scan on a thread of its own. The owner starts it, may cancel it from any thread,
// and joins it (the destructor cancels and joins).
class LoudnessScanThread {
 public:
  using Done = std::function<void(LoudnessResult)>;
  LoudnessScanThread() = default;
  ~LoudnessScanThread();
  LoudnessScanThread(const LoudnessScanThread&) = delete;
  LoudnessScanThread& operator=(const LoudnessScanThread&) = delete;

  // Starts scanning paths; progress runs after each song, done once at the end with
  // the result, both on the scan's thread. False when a scan was started and not yet
  // joined.
  bool Start(std::vector<std::string> paths, LoudnessProgress progress, Done done);
  void Cancel() { cancel_ = true; }
  // Waits until the scan's thread has ended (done has run). Harmless without a scan.
  void Join();
  bool Started() const { return thread_.joinable(); }

 private:
  std::atomic<bool> cancel_{false};
  std::thread thread_;
};
