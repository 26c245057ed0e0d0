#include "decoders/ogg_play.h"

#include <atomic>
#include <climits>
#include <cmath>

#include "decoders/library_fence.h"
#include "decoders/ogg_file.h"
#include "decoders/seek_requests.h"
#include "platform/log.h"

namespace {

// The song the play thread has open: one at a time.
OggContext g_oggctx;
// The play thread's context while an Ogg song is open, else nullptr. OggSeekRequest
// reads only this and g_oggtotal, never the context itself.
std::atomic<OggContext*> g_oggplaying{nullptr};
// Total samples of the open song, for the request function on the GUI thread.
std::atomic<int64_t> g_oggtotal{0};

// More negative reads than this in a row end the stream: vorbisfile reports each gap
// once, so a run this long is a stream it can no longer read.
constexpr int kMaxBadReads = 64;

// The sample of ms in a song of total samples and duration ms, in floating point.
int64_t SampleOf(int64_t total, int32_t ms, int32_t duration) {
  if (duration <= 0 || ms <= 0 || total <= 0) return 0;
  double s = std::trunc(static_cast<double>(total) * (static_cast<double>(ms) / duration));
  return s >= static_cast<double>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(s);
}

// After vorbisfile faulted: the song is given up, the request function sees none.
void Fault(int sig) {
  g_oggplaying = nullptr;
  g_oggtotal = 0;
  OggAbandon(g_oggctx, sig);
}

class OggDecoder final : public PlayDecoder {
 public:
  int Open() override {
    if (OggOpenFile(g_oggctx, g_state) != 0) return 1;
    g_state.position = 0;
    g_oggtotal = g_oggctx.totalsamples;
    g_oggplaying = &g_oggctx;
    return 0;
  }
  void Close() override {
    g_oggplaying = nullptr;
    g_oggtotal = 0;
    OggCloseFile(g_oggctx);
  }
  bool ServeSeek() override {
    int64_t sample = g_oggseek.load();
    if (sample < 0) return false;
    if (!g_oggctx.seekable) {
      // Granule positions that run backwards lead vorbisfile's bisection astray.
      svLog("OggSeek damaged stream, seek refused on '%s'", g_state.path);
      g_oggseek = -1;
      return true;
    }
    // A sample beyond the stream is refused by vorbisfile: the position stays.
    auto seek = [&] { ov_pcm_seek(&g_oggctx.vf, sample); };
    if (int sig = svFenced(seek); sig != 0) {
      svLog("OggSeek vorbisfile fault (signal %d) on '%s'", sig, g_state.path);
      Fault(sig);
    }
    g_oggseek = -1;
    return true;
  }
  void RequestSeek(int32_t ms) override {
    g_oggseek = SampleOf(g_oggctx.totalsamples, ms, g_state.duration.load());
  }
  void ClearSeek() override { g_oggseek = -1; }
  DecodePass Decode() override { return OggDecodeStream(); }
  int32_t Position() override {
    if (!g_oggctx.open) return 0;
    double ms = std::trunc(ov_time_tell(&g_oggctx.vf) * 1000.0);
    return ms <= 0 ? 0 : ms >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
  }
};

}  // namespace

void svPlayOgg(DecodeSession& s) {
  OggDecoder decoder;
  RunPlayLoop(decoder, s, PlayNames{"svPlayOgg", "OggOpenFile"});
}

DecodePass OggDecodeStream() {
  OggContext& ctx = g_oggctx;
  if (!ctx.open) return DecodePass::kEndOfStream;
  g_state.channels = ctx.stereo != 0 ? 2 : 1;
  char buf[kOggChunkBytes];
  int len = 0;
  int bad = 0;
  bool ended = false;
  auto fill = [&] {
    while (len < kOggChunkBytes) {
      int section = 0;
      long n = ov_read(&ctx.vf, buf + len, kOggChunkBytes - len, 0, 2, 1, &section);
      if (n > 0) {
        len += static_cast<int>(n);
        bad = 0;
      } else if (n == 0 || ++bad > kMaxBadReads) {
        ended = true;
        return;
      }
      // A negative result is a gap or damage in the stream: passed over.
    }
  };
  if (int sig = svFenced(fill); sig != 0) {
    svLog("OggDecodeStream vorbisfile fault (signal %d) on '%s'", sig, g_state.path);
    Fault(sig);
    return DecodePass::kFailed;
  }
  if (ended) {
    // The end of the stream: the part-chunk filled so far is the song's end, played.
    if (len > 0 && !WriteDecodedChunk(g_state, "OggDecodeStream", buf, len)) return DecodePass::kFailed;
    return DecodePass::kEndOfStream;
  }
  return WriteDecodedChunk(g_state, "OggDecodeStream", buf, len) ? DecodePass::kGoOn : DecodePass::kFailed;
}

int64_t OggSeekRequest(DecodeSession& /*s*/, int32_t ms) {
  int64_t pending = g_oggseek.load();
  if (pending >= 0) return pending;
  int32_t duration = g_state.duration.load();
  if (g_oggplaying.load() == nullptr || ms < 0 || duration <= 0) return ms;
  int64_t sample = SampleOf(g_oggtotal.load(), ms, duration);
  // Only a free slot takes the request; the play thread frees it after a seek.
  if (!g_oggseek.compare_exchange_strong(pending, sample)) return pending;
  return ms;
}

int32_t OggSeekRequestMs(DecodeSession& s, int32_t ms) {
  int64_t r = OggSeekRequest(s, ms);
  return r > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r);
}
