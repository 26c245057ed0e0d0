#include "decoders/decoder.h"

#include "decoders/decoder_table.h"
#include "output/output.h"
#include "output/output_buffers.h"
#include "platform/locks.h"
#include "platform/log.h"

bool WriteDecodedChunk(DecodeSession& s, const char* step, void* data, int len) {
  if (svOutputWrite(s, data, len) == 0) return true;
  svLog("%s svOutputWrite failed : len=%d g_state.stop=x%x g_fifoready=%d", step, len,
        s.stop.load(), g_fifoready.load());
  return false;
}

void RunPlayLoop(PlayDecoder& d, DecodeSession& s, const PlayNames& names) {
  s.swapbytes = 0;
  s.ininterleaved = 1;
  if (d.Open() != 0) {
    svLog("%s %s failed on '%s'", names.play, names.open, s.path);
    d.Close();
    return;
  }
  if (int rate = s.samplerate.load(); rate < kMinSongRate || rate > kMaxSongRate) {
    svLog("%s sample rate %d Hz outside %d..%d Hz on '%s'", names.play, rate, kMinSongRate,
          kMaxSongRate, s.path);
    d.Close();
    return;
  }
  if (svOutputOpen(s) < 0) {
    svLog("%s svOutputOpen failed", names.play);
    d.Close();
    return;
  }
  AbMarks* marks = s.marks;
  if (marks != nullptr && marks->bon.load() == 0) marks->b = s.duration.load();

  const DecoderEntry& entry = DecoderForType(s.type);
  // Set at a Repeat jump, cleared by the next chunk: a jump that finds no data ends
  // the song instead of jumping for ever.
  bool jumped = false;
  for (;;) {
    svSleep(0);
    if (s.stop.load() != 0) break;
    if (d.ServeSeek()) s.position = d.Position();
    DecodePass pass = d.Decode();
    if (pass == DecodePass::kFailed) break;
    s.position = d.Position();
    if (pass == DecodePass::kGoOn) {
      jumped = false;
      continue;
    }
    if (jumped || marks == nullptr || marks->loop.load() == 0 ||
        !RepeatAllowed(entry.repeat, s.samplerate))
      break;
    d.RequestSeek(marks->a.load());
    jumped = true;
  }
  svOutputFlush(s);
  d.Close();
  s.position = 0;
  d.ClearSeek();
}
