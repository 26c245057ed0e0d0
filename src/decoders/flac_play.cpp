#include "decoders/flac_play.h"

#include <algorithm>
#include <cmath>
#include <climits>

#include "decoders/flac_file.h"
#include "platform/log.h"

namespace {

// What a session keeps from one FLAC song to the next: the dither records of a stereo
// pair.
struct FlacMemory final : FormatMemory {
  FlacDither dither[2];
};

// Reduces one sample of width bits (> 16) to 16 bits with noise-shaped dither.
int16_t Dither(int64_t x, int bits, FlacDither& d) {
  const int s = bits - 16;
  const int64_t mask = (int64_t{1} << s) - 1;
  const int64_t hi = (int64_t{1} << (bits - 1)) - 1;
  const int64_t lo = -(int64_t{1} << (bits - 1));
  int64_t a = x + d.e0 - d.e1 + d.e2;
  d.e2 = d.e1;
  d.e1 = d.e0 / 2;
  uint32_t r = d.r * 1664525u + 1013904223u;
  int64_t o = a + (int64_t{1} << (s - 1)) + (static_cast<int64_t>(r) & mask) -
              (static_cast<int64_t>(d.r) & mask);
  d.r = r;
  // The clip keeps the result inside the 16-bit range: a full-scale sample plus its
  // dither must not wrap round to the other end.
  if (o > hi) {
    o = hi;
    if (a > hi) a = hi;
  }
  if (o < lo) {
    o = lo;
    if (a < lo) a = lo;
  }
  d.e0 = a - (o & ~mask);
  return static_cast<int16_t>(o >> s);
}

class FlacDecoder final : public PlayDecoder {
 public:
  explicit FlacDecoder(DecodeSession& s) : s_(s), dither_(KeptRecord<FlacMemory>(s, PlayKind::Flac).dither) {}

  int Open() override {
    FlacContext& ctx = ctx_;
    ctx.path = s_.path;
    ctx.fromfile = s_.fromfile;
    ctx.memory = s_.memory;
    if (FlacOpenFile(&ctx) != 0) return 1;
    s_.samplerate = ctx.samplerate;
    s_.duration = ctx.duration;
    s_.channels = ctx.channels == 1 ? 1 : 2;
    s_.position = 0;
    written_ = 0;
    BeginServingSeeks(s_);
    return 0;
  }
  void Close() override {
    EndServingSeeks(s_);
    FlacCloseFile(&ctx_);
  }
  bool ServeSeek() override {
    int64_t ms = s_.seek.load();
    if (ms < 0) return false;
    FlacContext& ctx = ctx_;
    int32_t duration = ctx.duration;
    int64_t target = 0;
    if (duration > 0) {
      double t = std::trunc(static_cast<double>(ctx.totalsamples) * static_cast<double>(ms) / duration);
      target = t >= static_cast<double>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(t);
    }
    if (ctx.totalsamples > 0 && target >= ctx.totalsamples) {
      // At or past the end: libFLAC cannot seek there, so the stream ends here.
      ctx.eof = 1;
      FlacDropFrames(ctx, ctx.frames);
      written_ = ctx.totalsamples;
      s_.seek = -1;
      return true;
    }
    // libFLAC hands the frame it lands in, from the target on, to the write callback
    // during the seek: the frames held before it are the ones to drop.
    size_t before = ctx.frames;
    if (!FLAC__stream_decoder_seek_absolute(ctx.decoder, static_cast<FLAC__uint64>(target))) {
      // The seek is over: the request is dropped (asking again would fail again and
      // hand out the same frames for ever). A decoder left in its seek-error state is
      // made ready for decoding and the song plays on from where the decoder stands;
      // one that cannot be made ready ends the song.
      FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(ctx.decoder);
      bool usable = state != FLAC__STREAM_DECODER_ABORTED &&
                    state != FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR &&
                    (state != FLAC__STREAM_DECODER_SEEK_ERROR ||
                     FLAC__stream_decoder_flush(ctx.decoder));
      svLog("FlacSeek seek to sample %lld failed (%s) on '%s'%s", static_cast<long long>(target),
            FLAC__StreamDecoderStateString[state], s_.path, usable ? "" : ", song ended");
      if (!usable) {
        ctx.eof = 1;
        FlacDropFrames(ctx, ctx.frames);
      }
      s_.seek = -1;
      return true;
    }
    ctx.eof = 0;
    FlacDropFrames(ctx, before);
    written_ = target;
    s_.seek = -1;
    return true;
  }
  void RequestSeek(int32_t ms) override { s_.seek = ms; }
  void ClearSeek() override { s_.seek = -1; }
  DecodePass Decode() override {
    FlacContext& ctx = ctx_;
    if (ctx.eof != 0) return DecodePass::kEndOfStream;
    FlacFill(ctx, kFlacChunkFrames);
    if (ctx.frames == 0) {
      ctx.eof = 1;
      return DecodePass::kEndOfStream;
    }
    size_t n = std::min(ctx.frames, kFlacChunkFrames);
    size_t count =
        FlacPack16(FlacHeldSamples(ctx), n, ctx.channels, ctx.bitspersample, dither_, chunk_);
    FlacDropFrames(ctx, n);
    s_.channels = ctx.channels == 1 ? 1 : 2;
    int len = static_cast<int>(count * sizeof(int16_t));
    if (!WriteDecodedChunk(s_, "FlacDecodeStream", chunk_, len)) return DecodePass::kFailed;
    written_ += static_cast<int64_t>(n);
    return DecodePass::kGoOn;
  }
  int32_t Position() override {
    const FlacContext& ctx = ctx_;
    if (written_ >= ctx.totalsamples) return ctx.duration;
    return static_cast<int32_t>(ScaleTime(written_, ctx.duration, ctx.totalsamples));
  }

 private:
  DecodeSession& s_;
  FlacDither (&dither_)[2];                  // the session's dither records
  FlacContext ctx_;                          // the song open on the session's thread
  int64_t written_ = 0;                      // frames handed over (or sought to)
  int16_t chunk_[kFlacChunkFrames * 2] = {};  // one pass's 16-bit samples
};

}  // namespace

void svPlayFlac(DecodeSession& s) {
  if (s.seekable.load() != 0) {
    svLog("svPlayFlac unclosed context");
    return;
  }
  FlacDecoder decoder(s);
  RunPlayLoop(decoder, s, PlayNames{"svPlayFlac", "FlacOpenFile"});
}

int32_t FlacSeekRequest(DecodeSession& s, int32_t ms) {
  return static_cast<int32_t>(StoreSeekRequest(s, ms, ms));
}

size_t FlacPack16(std::span<const int32_t> in, size_t frames, int channels, int bits,
                  FlacDither (&dither)[2], int16_t* out) {
  const size_t ch = static_cast<size_t>(channels);
  const size_t keep = channels == 1 ? 1 : 2;
  const int32_t* x = in.data();
  if (bits <= 16) {
    // Each case a plain loop the compiler turns into vector code.
    const int up = 16 - bits;
    auto widen = [up](int32_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) << up); };
    if (ch == keep) {
      for (size_t k = 0; k < frames * keep; ++k) out[k] = widen(x[k]);
    } else {
      for (size_t i = 0; i < frames; ++i) {
        out[2 * i] = widen(x[i * ch]);
        out[2 * i + 1] = widen(x[i * ch + 1]);
      }
    }
  } else if (keep == 1) {
    for (size_t i = 0; i < frames; ++i) out[i] = Dither(x[i], bits, dither[0]);
  } else {
    for (size_t i = 0; i < frames; ++i) {
      out[2 * i] = Dither(x[i * ch], bits, dither[0]);
      out[2 * i + 1] = Dither(x[i * ch + 1], bits, dither[1]);
    }
  }
  return frames * keep;
}
