/*
 * Adapts an AAC stream to the common decode loop: svPlayAac builds a decoder for the session and
 * RunPlayLoop drives it. Each successful pass decodes from stream_ and, when samples come out,
 * hands them to the output as 16-bit data. The play position is scaled from the place in the file,
 * not counted in samples.
 */
#include "decoders/aac_play.h"

#include <vector>

#include "decoders/aac_file.h"
#include "decoders/aac_frames.h"
#include "decoders/decoder.h"
#include "platform/log.h"

namespace {

class AacDecoder final : public PlayDecoder {
 public:
  explicit AacDecoder(DecodeSession& s) : s_(s) {}

  int Open() override {
    AacCloseFile(&stream_);
    stream_.song = &s_;
    if (AacOpenFile(&stream_) != 0) return 1;
    BeginServingSeeks(s_);
    return 0;
  }
  void Close() override {
    EndServingSeeks(s_);
    AacCloseFile(&stream_);
  }
  bool ServeSeek() override {
    // AAC songs do not seek: a request is dropped.
    if (s_.seek.load() >= 0) s_.seek = -1;
    // False even when a request was dropped, so the loop does not publish a position for a seek
    // that never took place.
    return false;
  }
  void RequestSeek(int32_t) override {}
  void ClearSeek() override { s_.seek = -1; }
  DecodePass Decode() override {
    AacStream& s = stream_;
    if (!AacHasMore(s)) return DecodePass::kEndOfStream;
    bool failed = false;
    void* data = AacDecodeFrame(s, &failed);
    if (failed) return DecodePass::kFailed;
    // No data without a failure is a normal pass: nothing is written and the loop goes on.
    if (data != nullptr) {
      int channels = 0;
      size_t count = 0;
      const int16_t* out = AacOutputSamples(data, s.frameinfo.samples, s.frameinfo.channels,
                                            scratch_, &channels, &count);
      s_.channels = channels;
      if (!WriteDecodedChunk(s_, "svPlayAac", const_cast<int16_t*>(out),
                             static_cast<int>(count * sizeof(int16_t))))
        return DecodePass::kFailed;
    }
    return DecodePass::kGoOn;
  }
  int32_t Position() override {
    // With fileoffset 1000000, filesize 4000000 and a duration of 200000 ms this gives 50000 ms.
    return static_cast<int32_t>(ScaleTime(stream_.fileoffset, s_.duration.load(), stream_.filesize));
  }

 private:
  DecodeSession& s_;
  AacStream stream_;              // the song, while it is open
  std::vector<int16_t> scratch_;  // the first two of more channels
};

}  // namespace

void svPlayAac(DecodeSession& s) {
  if (s.seekable.load() != 0) svLog("svPlayAac unclosed context");
  s.seekable = 0;
  AacDecoder decoder(s);
  RunPlayLoop(decoder, s, PlayNames{"svPlayAac", "AacOpenFile"});
}

int32_t AacSeekRequest(DecodeSession& s, int32_t ms) { return static_cast<int32_t>(StoreSeekRequest(s, ms, ms)); }
