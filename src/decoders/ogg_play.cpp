#include "decoders/ogg_play.h"

#include <atomic>
#include <climits>
#include <cmath>

#include "decoders/library_fence.h"
#include "decoders/ogg_file.h"
#include "platform/log.h"

namespace {

// A session's Ogg side as its request function sees it: the total samples of the song
// open, 0 when none. Made by the decode before the session first serves an Ogg seek,
// and read by the request function (any thread) only while the session serves seeks.
struct OggMemory final : FormatMemory {
  std::atomic<int64_t> total{0};
};

// More negative reads than this in a row end the stream: vorbisfile reports each gap
// once, so a run this long is a stream it can no longer read.
constexpr int kMaxBadReads = 64;

// The sample of ms in a song of total samples and duration ms, in floating point.
int64_t SampleOf(int64_t total, int32_t ms, int32_t duration) {
  if (duration <= 0 || ms <= 0 || total <= 0) return 0;
  double s = std::trunc(static_cast<double>(total) * (static_cast<double>(ms) / duration));
  return s >= static_cast<double>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(s);
}

class OggDecoder final : public PlayDecoder {
 public:
  explicit OggDecoder(DecodeSession& s) : s_(s), kept_(KeptRecord<OggMemory>(s, PlayKind::Ogg)) {}

  int Open() override {
    if (OggOpenFile(ctx_, s_) != 0) return 1;
    s_.position = 0;
    kept_.total = ctx_.totalsamples;
    BeginServingSeeks(s_);
    return 0;
  }
  void Close() override {
    EndServingSeeks(s_);
    kept_.total = 0;
    OggCloseFile(ctx_);
  }
  bool ServeSeek() override {
    int64_t sample = s_.seek.load();
    if (sample < 0) return false;
    if (!ctx_.seekable) {
      // Granule positions that run backwards lead vorbisfile's bisection astray.
      svLog("OggSeek damaged stream, seek refused on '%s'", s_.path);
      s_.seek = -1;
      return true;
    }
    // A sample beyond the stream is refused by vorbisfile: the position stays.
    auto seek = [&] { ov_pcm_seek(&ctx_.vf, sample); };
    if (int sig = svFenced(seek); sig != 0) {
      svLog("OggSeek vorbisfile fault (signal %d) on '%s'", sig, s_.path);
      Fault(sig);
    }
    s_.seek = -1;
    return true;
  }
  void RequestSeek(int32_t ms) override { s_.seek = SampleOf(ctx_.totalsamples, ms, s_.duration.load()); }
  void ClearSeek() override { s_.seek = -1; }
  DecodePass Decode() override;
  int32_t Position() override {
    if (!ctx_.open) return 0;
    double ms = std::trunc(ov_time_tell(&ctx_.vf) * 1000.0);
    return ms <= 0 ? 0 : ms >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
  }

 private:
  // After vorbisfile faulted: the song is given up, the request function sees none.
  void Fault(int sig) {
    EndServingSeeks(s_);
    kept_.total = 0;
    OggAbandon(ctx_, sig);
  }

  DecodeSession& s_;
  OggMemory& kept_;
  OggContext ctx_;  // the song open on the session's thread
};

// One pass: fills a chunk of kOggChunkBytes and hands it to the output (see ogg_play.h).
DecodePass OggDecoder::Decode() {
  OggContext& ctx = ctx_;
  if (!ctx.open) return DecodePass::kEndOfStream;
  s_.channels = ctx.stereo != 0 ? 2 : 1;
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
    svLog("OggDecodeStream vorbisfile fault (signal %d) on '%s'", sig, s_.path);
    Fault(sig);
    return DecodePass::kFailed;
  }
  if (ended) {
    // The end of the stream: the part-chunk filled so far is the song's end, played.
    if (len > 0 && !WriteDecodedChunk(s_, "OggDecodeStream", buf, len)) return DecodePass::kFailed;
    return DecodePass::kEndOfStream;
  }
  return WriteDecodedChunk(s_, "OggDecodeStream", buf, len) ? DecodePass::kGoOn : DecodePass::kFailed;
}

}  // namespace

void svPlayOgg(DecodeSession& s) {
  OggDecoder decoder(s);
  RunPlayLoop(decoder, s, PlayNames{"svPlayOgg", "OggOpenFile"});
}

int64_t OggSeekRequest(DecodeSession& s, int32_t ms) {
  int64_t pending = s.seek.load();
  if (pending >= 0) return pending;
  const int32_t duration = s.duration.load();
  if (s.seekable.load() == 0 || ms < 0 || duration <= 0) return ms;
  // The session serves seeks, so its Ogg record was made before (and is never replaced).
  const auto* kept = static_cast<const OggMemory*>(s.kept[static_cast<int>(PlayKind::Ogg)].get());
  return StoreSeekRequest(s, ms, SampleOf(kept != nullptr ? kept->total.load() : 0, ms, duration));
}

int32_t OggSeekRequestMs(DecodeSession& s, int32_t ms) {
  int64_t r = OggSeekRequest(s, ms);
  return r > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r);
}
