#include "decoders/mp4_play.h"

#include <algorithm>
#include <vector>

#include "decoders/aac_frames.h"
#include "decoders/decoder.h"
#include "decoders/mp4_file.h"
#include "platform/log.h"

namespace {

class Mp4Decoder final : public PlayDecoder {
 public:
  explicit Mp4Decoder(DecodeSession& s) : s_(s) {}

  int Open() override {
    ctx_.song = &s_;
    if (Mp4OpenFile(&ctx_) != 0) return 1;
    // The rate of the PCM the decoder makes for the chosen track.
    const Mp4Track& t = ctx_.reader.Track(ctx_.track);
    s_.samplerate = ctx_.decrate != 0 ? static_cast<int32_t>(ctx_.decrate) : t.samplerate;
    position_ = 0;
    ended_ = false;
    primingknown_ = false;
    primingleft_ = 0;
    BeginServingSeeks(s_);
    return 0;
  }
  void Close() override {
    EndServingSeeks(s_);
    Mp4CloseFile(&ctx_);
  }
  bool ServeSeek() override {
    const int64_t ms = s_.seek.exchange(-1);
    if (ms < 0) return false;
    uint64_t target = static_cast<uint64_t>(
        ScaleTime(static_cast<int64_t>(ctx_.numsamples), ms, s_.duration.load()));
    if (target >= ctx_.numsamples) {
      // At or past the end: the song ends (the loop applies Repeat).
      ended_ = true;
      return true;
    }
    ended_ = false;
    ctx_.sampleid = target == 0 ? 1 : target;
    // Back at the start the priming is dropped again.
    primingknown_ = ctx_.sampleid > 1;
    primingleft_ = 0;
    position_ = PositionOf(ctx_.sampleid);
    return true;
  }
  void RequestSeek(int32_t ms) override { s_.seek = ms; }
  void ClearSeek() override { s_.seek = -1; }
  DecodePass Decode() override {
    Mp4Context& c = ctx_;
    if (ended_ || c.sampleid >= c.numsamples) return DecodePass::kEndOfStream;
    const int64_t d = c.reader.SampleDuration(c.track, c.sampleid);
    if (c.reader.ReadSample(c.track, c.sampleid, sample_) != 0) {
      svLog("svPlayMp4 mp4ff_read_sample failed '%s'", s_.path);
      return DecodePass::kFailed;
    }
    if (sample_.empty()) {
      svLog("svPlayMp4 mp4ff_read_sample null buffer '%s'", s_.path);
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
        svLog("svPlayMp4 incorrect frame duration, using values from AAC data, '%s'", s_.path);
        c.useaaclength = 1;
        count = decoded;
      }
    }
    if (count > 0) c.initial = 0;
    size_t skip = 0;  // values before the edit list's window
    if (c.useaaclength == 0 && c.timescale == c.decrate && d >= 0 && c.frameinfo.channels > 0)
      count = InWindow(c.reader.SampleTime(c.track, c.sampleid), decoded, count, c.frameinfo.channels, &skip);
    if (c.frameinfo.error == 0 && count > 0) {
      int channels = 0;
      size_t n = 0;
      const int16_t* out = AacOutputSamples(static_cast<const int16_t*>(data) + skip, count,
                                            c.frameinfo.channels, scratch_, &channels, &n);
      s_.channels = channels;
      if (!WriteDecodedChunk(s_, "svPlayMp4", const_cast<int16_t*>(out), static_cast<int>(n * sizeof(int16_t))))
        return DecodePass::kFailed;
    }
    if (c.frameinfo.error > 0)
      svLog("svPlayMp4 Warning: %s, '%s'", NeAACDecGetErrorMessage(c.frameinfo.error), s_.path);
    position_ = PositionOf(c.sampleid);
    ++c.sampleid;
    return DecodePass::kGoOn;
  }
  int32_t Position() override { return position_; }

 private:
  // The part of count values (channels interleaved) of a sample starting at track time
  // at that the edit list lets sound: the priming still left is dropped from the front
  // (*skip values), the sound past the edit's end from the back; the count after skip.
  uint64_t InWindow(int64_t at, uint64_t decoded, uint64_t count, uint64_t channels, size_t* skip) {
    const uint64_t frames = count / channels;
    if (!primingknown_ && frames > 0) {
      // The decoder already gives no sound for the first sample, a frame's worth.
      const uint64_t dropped = decoded / channels;
      const int64_t start = ctx_.windowstart;
      primingleft_ = start > 0 && static_cast<uint64_t>(start) > dropped ? static_cast<uint64_t>(start) - dropped : 0;
      primingknown_ = true;
    }
    const uint64_t front = std::min(primingleft_, frames);
    primingleft_ -= front;
    uint64_t keep = frames - front;
    if (at >= 0) {
      const uint64_t from = static_cast<uint64_t>(at) + front;
      keep = from >= ctx_.windowend ? 0 : std::min(keep, ctx_.windowend - from);
    }
    *skip = static_cast<size_t>(front * channels);
    return keep * channels;
  }

  int32_t PositionOf(uint64_t sample) const {
    return static_cast<int32_t>(ScaleTime(s_.duration.load(), static_cast<int64_t>(sample),
                                          static_cast<int64_t>(ctx_.numsamples)));
  }

  DecodeSession& s_;
  Mp4Context ctx_;
  std::vector<unsigned char> sample_;  // the sample being decoded
  std::vector<int16_t> scratch_;       // the first two of more channels
  int32_t position_ = 0;
  bool ended_ = false;                 // a seek went past the last sample
  // The priming the edit list asks to drop beyond the decoder's own first frame, known
  // from the first sample with sound on; a seek into the song drops none.
  bool primingknown_ = false;
  uint64_t primingleft_ = 0;
};

}  // namespace

void svPlayMp4(DecodeSession& s) {
  Mp4Decoder decoder(s);
  RunPlayLoop(decoder, s, PlayNames{"svPlayMp4", "Mp4OpenFile"});
}

int32_t Mp4SeekRequest(DecodeSession& s, int32_t ms) { return static_cast<int32_t>(StoreSeekRequest(s, ms, ms)); }
