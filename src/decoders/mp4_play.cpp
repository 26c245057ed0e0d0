#include "decoders/mp4_play.h"

#include <atomic>
#include <vector>

#include "decoders/aac_frames.h"
#include "decoders/decoder.h"
#include "decoders/mp4_file.h"
#include "decoders/seek_requests.h"
#include "platform/log.h"

namespace {

// The play thread's context while an MP4 song is open, else nullptr.
std::atomic<Mp4Context*> g_mp4ctx{nullptr};

class Mp4Decoder final : public PlayDecoder {
 public:
  int Open() override {
    ctx_.song = &g_state;
    if (Mp4OpenFile(&ctx_) != 0) return 1;
    // The rate of the PCM the decoder makes for the chosen track.
    const Mp4Track& t = ctx_.reader.Track(ctx_.track);
    g_state.samplerate = ctx_.decrate != 0 ? static_cast<int32_t>(ctx_.decrate) : t.samplerate;
    position_ = 0;
    ended_ = false;
    g_mp4ctx = &ctx_;
    return 0;
  }
  void Close() override {
    g_mp4ctx = nullptr;
    Mp4CloseFile(&ctx_);
  }
  bool ServeSeek() override {
    int32_t ms = g_mp4seek.load();
    if (ms < 0) return false;
    g_mp4seek = -1;
    uint64_t target = static_cast<uint64_t>(
        ScaleTime(static_cast<int64_t>(ctx_.numsamples), ms, g_state.duration.load()));
    if (target >= ctx_.numsamples) {
      // At or past the end: the song ends (the loop applies Repeat).
      ended_ = true;
      return true;
    }
    ended_ = false;
    ctx_.sampleid = target == 0 ? 1 : target;
    position_ = PositionOf(ctx_.sampleid);
    return true;
  }
  void RequestSeek(int32_t ms) override { g_mp4seek = ms; }
  void ClearSeek() override { g_mp4seek = -1; }
  DecodePass Decode() override {
    Mp4Context& c = ctx_;
    if (ended_ || c.sampleid >= c.numsamples) return DecodePass::kEndOfStream;
    const int64_t d = c.reader.SampleDuration(c.track, c.sampleid);
    if (c.reader.ReadSample(c.track, c.sampleid, sample_) != 0) {
      svLog("svPlayMp4 mp4ff_read_sample failed '%s'", g_state.path);
      return DecodePass::kFailed;
    }
    if (sample_.empty()) {
      svLog("svPlayMp4 mp4ff_read_sample null buffer '%s'", g_state.path);
      return DecodePass::kFailed;
    }
    c.frameinfo = NeAACDecFrameInfo{};
    void* data = NeAACDecDecode(c.decoder, &c.frameinfo, sample_.data(),
                                static_cast<unsigned long>(sample_.size()));
    const uint64_t decoded = data != nullptr ? c.frameinfo.samples : 0;
    uint64_t count = decoded;
    if (c.useaaclength == 0 && c.timescale == c.decrate && d >= 0) {
      count = (c.sampleid == 0 ? 0 : static_cast<uint64_t>(d)) * c.frameinfo.channels;
      if (count > decoded) count = decoded;
      if (c.initial == 0 && c.sampleid < c.numsamples / 2 && count != decoded) {
        svLog("svPlayMp4 incorrect frame duration, using values from AAC data, '%s'", g_state.path);
        c.useaaclength = 1;
        count = decoded;
      }
    }
    if (count > 0) c.initial = 0;
    if (c.frameinfo.error == 0 && count > 0) {
      int channels = 0;
      size_t n = 0;
      const int16_t* out = AacOutputSamples(data, count, c.frameinfo.channels, scratch_, &channels, &n);
      g_state.channels = channels;
      if (!WriteDecodedChunk(g_state, "svPlayMp4", const_cast<int16_t*>(out), static_cast<int>(n * sizeof(int16_t))))
        return DecodePass::kFailed;
    }
    if (c.frameinfo.error > 0)
      svLog("svPlayMp4 Warning: %s, '%s'", NeAACDecGetErrorMessage(c.frameinfo.error), g_state.path);
    position_ = PositionOf(c.sampleid);
    ++c.sampleid;
    return DecodePass::kGoOn;
  }
  int32_t Position() override { return position_; }

 private:
  int32_t PositionOf(uint64_t sample) const {
    return static_cast<int32_t>(ScaleTime(g_state.duration.load(), static_cast<int64_t>(sample),
                                          static_cast<int64_t>(ctx_.numsamples)));
  }

  Mp4Context ctx_;
  std::vector<unsigned char> sample_;  // the sample being decoded
  std::vector<int16_t> scratch_;       // the first two of more channels
  int32_t position_ = 0;
  bool ended_ = false;                 // a seek went past the last sample
};

}  // namespace

void svPlayMp4(DecodeSession& s) {
  Mp4Decoder decoder;
  RunPlayLoop(decoder, s, PlayNames{"svPlayMp4", "Mp4OpenFile"});
}

int32_t Mp4SeekRequest(DecodeSession& /*s*/, int32_t ms) {
  int32_t pending = g_mp4seek.load();
  if (pending >= 0) return pending;
  if (g_mp4ctx.load() == nullptr || ms < 0) return ms;
  if (!g_mp4seek.compare_exchange_strong(pending, ms)) return pending;
  return ms;
}
