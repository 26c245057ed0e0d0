/*
 * Connects the WAV and AIFF reader to the common decode loop. RunPlayLoop opens the song, then
 * serves a pending seek and decodes one chunk on each pass, all on the one reader_, whose file
 * position also gives the play position. Requests from other threads reach it only through the
 * session's seek slot.
 */
#include "decoders/aif_play.h"

namespace {

class AifDecoder final : public PlayDecoder {
 public:
  explicit AifDecoder(DecodeSession& s) : s_(s) {}

  int Open() override {
    if (AifOpenFile(s_, reader_) != 0) return 1;
    BeginServingSeeks(s_);
    return 0;
  }
  void Close() override {
    EndServingSeeks(s_);
    AifCloseFile(reader_);
  }
  bool ServeSeek() override {
    int64_t ms = s_.seek.load();
    if (ms < 0) return false;
    // A frame beyond the data is refused: the position stays and the request is done.
    int64_t duration = s_.duration.load();
    // Milliseconds become a frame by proportion: 2500 ms into 441000 frames lasting 10000 ms is
    // frame 110250. A duration of 0 leads to frame 0.
    int64_t frame = duration > 0 ? ScaleTime(reader_.frames, ms, duration) : 0;
    AifSeekFrame(reader_, frame);
    // Freed only after the move; until then StoreSeekRequest turns newer requests away.
    s_.seek = -1;
    return true;
  }
  void RequestSeek(int32_t ms) override { s_.seek = ms; }
  void ClearSeek() override { s_.seek = -1; }
  DecodePass Decode() override { return AifDecodeStream(s_, reader_); }
  int32_t Position() override {
    return static_cast<int32_t>(ScaleTime(AifCurrentFrame(reader_), s_.duration.load(), reader_.frames));
  }

 private:
  DecodeSession& s_;
  AifReader reader_;  // the song open on the session's thread
};

}  // namespace

void svPlayAif(DecodeSession& s) {
  AifDecoder decoder(s);
  RunPlayLoop(decoder, s, PlayNames{"svPlayAif", "AifOpenFile"});
}

DecodePass AifDecodeStream(DecodeSession& s, AifReader& reader) {
  std::span<int16_t> chunk = AifReadChunk(reader);
  if (chunk.empty()) return DecodePass::kEndOfStream;
  s.channels = reader.filechannels == 1 ? 1 : 2;
  int len = static_cast<int>(chunk.size_bytes());
  return WriteDecodedChunk(s, "AifDecodeStream", chunk.data(), len) ? DecodePass::kGoOn
                                                                  : DecodePass::kFailed;
}

int32_t AifSeekRequest(DecodeSession& s, int32_t ms) {
  return static_cast<int32_t>(StoreSeekRequest(s, ms, ms));
}
