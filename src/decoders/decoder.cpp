/*
 * Runs the steps shared by the decoders built on PlayDecoder and manages the session's seek slot.
 * RunPlayLoop owns the order of calls, while the decoder does the format's work. Other threads put
 * requests into the slot through StoreSeekRequest, and the decoder empties it on the play thread.
 */
#include "decoders/decoder.h"

#include <atomic>

#include "decoders/decoder_table.h"
#include "output/output.h"
#include "platform/log.h"

bool WriteDecodedChunk(DecodeSession& s, const char* step, void* data, int len) {
  if (svOutputWrite(s, data, len) == 0) return true;
  svLog("%s svOutputWrite failed : len=%d g_state.stop=x%x g_fifoready=%d", step, len,
        s.stop.load(), svOutputHandingOver(s));
  return false;
}

void SetDefaultEndMark(DecodeSession& s) {
  if (AbMarks* marks = s.marks; marks != nullptr && marks->bon.load() == 0) marks->b = s.duration.load();
}

void BeginServingSeeks(DecodeSession& s) {
  // Emptied before seekable is set, so a request left from earlier is not carried out on the new
  // song.
  s.seek = -1;
  s.seekable = 1;
}

void EndServingSeeks(DecodeSession& s) { s.seekable = 0; }

int64_t StoreSeekRequest(DecodeSession& s, int32_t ms, int64_t target, bool allowed) {
  // Negative means free. If another thread fills the slot first, the failed exchange below puts
  // that thread's request into pending, which is then returned.
  int64_t pending = s.seek.load();
  if (pending >= 0) return pending;
  if (s.seekable.load() == 0 || ms < 0 || !allowed) return ms;
  // Only a free slot takes the request; the decode frees it after the seek.
  if (!s.seek.compare_exchange_strong(pending, target)) return pending;
  return ms;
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
  SetDefaultEndMark(s);
  AbMarks* marks = s.marks;

  const DecoderEntry& entry = DecoderForType(s.type);
  // Set at a Repeat jump, cleared by the next chunk: a jump that finds no data ends
  // the song instead of jumping for ever.
  bool jumped = false;
  for (;;) {
    if (s.stop.load() != 0) break;
    // The new position is published before decoding, as Decode may wait on the output.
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
    // The jump is only stored here; ServeSeek carries it out on the next pass, after the stop
    // check.
    d.RequestSeek(marks->a.load());
    jumped = true;
  }
  svOutputFlush(s);
  d.Close();
  s.position = 0;
  d.ClearSeek();
}
