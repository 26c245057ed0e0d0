#include "decoders/aac_play.h"

#include <atomic>
#include <vector>

#include "decoders/aac_file.h"
#include "decoders/aac_frames.h"
#include "decoders/decoder.h"
#include "decoders/seek_requests.h"
#include "platform/log.h"

namespace {

// The song the play thread has open: one at a time.
AacStream g_aacstreamdata;
// The play thread's stream while an AAC song is open, else nullptr.
std::atomic<AacStream*> g_aacstream{nullptr};

class AacDecoder final : public PlayDecoder {
 public:
  int Open() override {
    AacStream& s = g_aacstreamdata;
    AacCloseFile(&s);
    s.song = &g_state;
    if (AacOpenFile(&s) != 0) return 1;
    g_aacstream = &s;
    return 0;
  }
  void Close() override {
    g_aacstream = nullptr;
    AacCloseFile(&g_aacstreamdata);
  }
  bool ServeSeek() override {
    // AAC songs do not seek: a request is dropped.
    if (g_aacseek.load() >= 0) g_aacseek = -1;
    return false;
  }
  void RequestSeek(int32_t) override {}
  void ClearSeek() override { g_aacseek = -1; }
  DecodePass Decode() override {
    AacStream& s = g_aacstreamdata;
    if (!AacHasMore(s)) return DecodePass::kEndOfStream;
    bool failed = false;
    void* data = AacDecodeFrame(s, &failed);
    if (failed) return DecodePass::kFailed;
    if (data != nullptr) {
      int channels = 0;
      size_t count = 0;
      const int16_t* out = AacOutputSamples(data, s.frameinfo.samples, s.frameinfo.channels,
                                            scratch_, &channels, &count);
      g_state.channels = channels;
      if (!WriteDecodedChunk(g_state, "svPlayAac", const_cast<int16_t*>(out),
                             static_cast<int>(count * sizeof(int16_t))))
        return DecodePass::kFailed;
    }
    return DecodePass::kGoOn;
  }
  int32_t Position() override {
    const AacStream& s = g_aacstreamdata;
    return static_cast<int32_t>(ScaleTime(s.fileoffset, g_state.duration.load(), s.filesize));
  }

 private:
  std::vector<int16_t> scratch_;  // the first two of more channels
};

}  // namespace

void svPlayAac(DecodeSession& s) {
  if (g_aacstream.load() != nullptr) svLog("svPlayAac unclosed context");
  g_aacstream = nullptr;
  AacDecoder decoder;
  RunPlayLoop(decoder, s, PlayNames{"svPlayAac", "AacOpenFile"});
}

int32_t AacSeekRequest(DecodeSession& /*s*/, int32_t ms) {
  int32_t pending = g_aacseek.load();
  if (pending >= 0) return pending;
  if (g_aacstream.load() == nullptr || ms < 0) return ms;
  if (!g_aacseek.compare_exchange_strong(pending, ms)) return pending;
  return ms;
}
