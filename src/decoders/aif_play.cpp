#include "decoders/aif_play.h"

#include <atomic>

#include "decoders/aif_reader.h"
#include "decoders/seek_requests.h"

namespace {

// The song the play thread has open: one at a time.
AifReader g_aifreader;
// True while g_aifreader holds an open song; read by AifSeekRequest on the GUI thread.
std::atomic<bool> g_aifopen{false};

class AifDecoder final : public PlayDecoder {
 public:
  int Open() override {
    if (AifOpenFile(g_state, g_aifreader) != 0) return 1;
    g_aifopen = true;
    return 0;
  }
  void Close() override {
    g_aifopen = false;
    AifCloseFile(g_state, g_aifreader);
  }
  bool ServeSeek() override {
    int32_t ms = g_aifseek.load();
    if (ms < 0) return false;
    // A frame beyond the data is refused: the position stays and the request is done.
    int64_t duration = g_state.duration.load();
    int64_t frame = duration > 0 ? ScaleTime(g_aifreader.frames, ms, duration) : 0;
    AifSeekFrame(g_aifreader, frame);
    g_aifseek = -1;
    return true;
  }
  void RequestSeek(int32_t ms) override { g_aifseek = ms; }
  void ClearSeek() override { g_aifseek = -1; }
  DecodePass Decode() override { return AifDecodeStream(); }
  int32_t Position() override {
    return static_cast<int32_t>(ScaleTime(AifCurrentFrame(g_aifreader), g_state.duration.load(),
                                          g_aifreader.frames));
  }
};

}  // namespace

void svPlayAif(DecodeSession& s) {
  AifDecoder decoder;
  RunPlayLoop(decoder, s, PlayNames{"svPlayAif", "AifOpenFile"});
}

DecodePass AifDecodeStream() {
  std::span<int16_t> chunk = AifReadChunk(g_aifreader);
  if (chunk.empty()) return DecodePass::kEndOfStream;
  g_state.channels = g_aifreader.filechannels == 1 ? 1 : 2;
  int len = static_cast<int>(chunk.size_bytes());
  return WriteDecodedChunk(g_state, "AifDecodeStream", chunk.data(), len) ? DecodePass::kGoOn
                                                                 : DecodePass::kFailed;
}

int32_t AifSeekRequest(DecodeSession& /*s*/, int32_t ms) {
  int32_t pending = g_aifseek.load();
  if (pending >= 0) return pending;
  if (!g_aifopen.load() || ms < 0) return ms;
  // Only a free slot takes the request; the play thread frees it after a seek.
  if (!g_aifseek.compare_exchange_strong(pending, ms)) return pending;
  return ms;
}
