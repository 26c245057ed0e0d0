/*
 * Measures songs by decoding them into a loudness meter. ScanLoudness runs MeasureSong on the
 * paths in turn; that gives a fresh DecodeSession a MeterOutput, whose Open creates the ebur128
 * state and whose Write feeds it PCM. The state of a measured song outlives its session, as the
 * album figure is computed from all of them at the end. LoudnessScanThread runs the same scan on
 * its own thread, with cancel_ as the flag both sides share.
 */
#include "songlist/loudness_scan.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "core/decode_session.h"
#include "core/song_types.h"
#include "decoders/decoder_table.h"
#include "platform/log.h"
#include "settings/loudness_cache.h"

namespace {

// ebur128_loudness_global needs the first flag and ebur128_true_peak the second; without them
// those calls return an error.
constexpr int kLoudnessMode = EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK;

struct StateCloser {
  void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};
using EbuState = std::unique_ptr<ebur128_state, StateCloser>;

// The output of a scan's session: its PCM goes into a loudness meter.
class MeterOutput final : public DecodeOutput {
 public:
  explicit MeterOutput(const std::atomic<bool>& cancel) : cancel_(cancel) {}

  int Open(DecodeSession& s) override {
    const int channels = s.channels.load() == 1 ? 1 : 2;
    const long rate = s.samplerate.load();
    // One meter holds one rate and channel count: a further Open in the same format goes on with
    // it, another format is refused.
    if (state_ != nullptr) return channels_ == channels && rate_ == rate ? 1 : -1;
    state_.reset(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                              kLoudnessMode));
    if (state_ == nullptr) {
      svLog("ScanLoudness ebur128_init failed rate=%ld channels=%d '%s'", rate, channels, s.path);
      return -1;
    }
    channels_ = channels;
    rate_ = rate;
    return 1;
  }

  int Write(DecodeSession& s, void* data, int len) override {
    if (cancel_.load()) {
      // The stop bit is how a cancel reaches the session; Flush reports the same bit.
      s.stop.fetch_or(kStopRequested);
      return 0;
    }
    if (state_ == nullptr || len <= 0) return 0;
    // Two bytes a sample: 4608 bytes are 1152 stereo frames or 2304 mono ones.
    const size_t frames = static_cast<size_t>(len) / (2u * static_cast<size_t>(channels_));
    if (ebur128_add_frames_short(state_.get(), static_cast<const short*>(data), frames) !=
        EBUR128_SUCCESS)
      return 1;
    frames_ += static_cast<int64_t>(frames);
    return 0;
  }

  int Flush(DecodeSession& s) override { return static_cast<int>(s.stop.load() & kStopRequested); }
  int HandingOver() const override { return 0; }

  ebur128_state* state() const { return state_.get(); }
  EbuState TakeState() { return std::move(state_); }
  int channels() const { return channels_; }
  int64_t frames() const { return frames_; }
  long rate() const { return rate_; }

 private:
  const std::atomic<bool>& cancel_;
  EbuState state_;
  int channels_ = 0;
  long rate_ = 0;
  int64_t frames_ = 0;
};

// Decodes and measures one song; its meter state goes to *state when measured.
TrackLoudness MeasureSong(const std::string& path, const std::atomic<bool>& cancel,
                          EbuState* state) {
  TrackLoudness t;
  t.path = path;
  const int type = GetSongType(path.c_str());
  const DecoderEntry& decoder = DecoderForType(type);
  if (type == kSongTypeCda || decoder.play == nullptr) {
    svLog("ScanLoudness not a song file '%s'", path.c_str());
    return t;
  }
  if (path.size() >= kPathCapacity) {
    svLog("ScanLoudness path too long '%s'", path.c_str());
    return t;
  }
  auto session = std::make_unique<DecodeSession>();
  MeterOutput meter(cancel);
  std::snprintf(session->path, sizeof session->path, "%s", path.c_str());
  session->type = type;
  session->fromfile = 1;
  session->output = &meter;
  session->marks = nullptr;
  decoder.play(*session);
  // A cancelled decode has measured only part of the song, so its figures are dropped.
  if (cancel.load()) return t;
  if (meter.state() == nullptr || meter.frames() == 0) {
    svLog("ScanLoudness nothing decoded from '%s'", path.c_str());
    return t;
  }
  double lufs = 0;
  // With no block above the gate the library gives minus infinity, which isfinite catches.
  if (ebur128_loudness_global(meter.state(), &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs)) {
    svLog("ScanLoudness no loudness (silent) '%s'", path.c_str());
    return t;
  }
  double peak = 0;
  for (int ch = 0; ch < meter.channels(); ++ch) {
    double p = 0;
    if (ebur128_true_peak(meter.state(), static_cast<unsigned>(ch), &p) == EBUR128_SUCCESS)
      peak = std::max(peak, p);
  }
  t.ok = true;
  t.loudness = lufs;
  t.peak = peak;
  t.gain = ReplayGainOf(lufs);
  t.seconds = static_cast<double>(meter.frames()) / static_cast<double>(meter.rate());
  *state = meter.TakeState();
  return t;
}

}  // namespace

// A song louder than the reference gets a negative gain: against -18 LUFS, a song at -10 gets -8
// dB.
double ReplayGainOf(double lufs) { return kReplayGainReferenceLufs - lufs; }

LoudnessResult ScanLoudness(const std::vector<std::string>& paths,
                            const std::atomic<bool>& cancel, const LoudnessProgress& progress) {
  LoudnessResult r;
  // Album loudness is gated over the blocks of all songs together and cannot be had from the track
  // figures, so the states stay alive until the end.
  std::vector<EbuState> states;
  const int total = static_cast<int>(paths.size());
  for (const std::string& path : paths) {
    if (cancel.load()) break;
    EbuState state;
    TrackLoudness t = MeasureSong(path, cancel, &state);
    if (cancel.load()) break;
    if (t.ok) {
      states.push_back(std::move(state));
      r.albumpeak = std::max(r.albumpeak, t.peak);
    }
    r.tracks.push_back(std::move(t));
    if (progress) progress(static_cast<int>(r.tracks.size()), total);
  }
  if (cancel.load()) {
    r.cancelled = true;
    r.albumpeak = 0;
    return r;
  }
  if (states.empty()) return r;
  std::vector<ebur128_state*> raw;
  for (const EbuState& s : states) raw.push_back(s.get());
  double lufs = 0;
  if (ebur128_loudness_global_multiple(raw.data(), raw.size(), &lufs) == EBUR128_SUCCESS &&
      std::isfinite(lufs)) {
    r.albumok = true;
    r.albumloudness = lufs;
    r.albumgain = ReplayGainOf(lufs);
  }
  return r;
}

LoudnessScanThread::~LoudnessScanThread() {
  // Cancel comes first to shorten the wait; destroying a std::thread that is still joinable would
  // end the program.
  Cancel();
  Join();
}

bool LoudnessScanThread::Start(std::vector<std::string> paths, LoudnessProgress progress,
                               Done done) {
  // A finished scan stays joinable until Join, so a second Start needs Join first; cancel_ is
  // reset only past this point, which keeps a running scan's cancel in force.
  if (thread_.joinable()) return false;
  cancel_ = false;
  thread_ = std::thread([this, paths = std::move(paths), progress = std::move(progress),
                         done = std::move(done)] {
    LoudnessResult r = ScanLoudness(paths, cancel_, progress);
    if (done) done(std::move(r));
  });
  return true;
}

void LoudnessScanThread::Join() {
  // progress and done run on the scan's thread and must not call this, as a thread cannot join
  // itself.
  if (thread_.joinable()) thread_.join();
}
