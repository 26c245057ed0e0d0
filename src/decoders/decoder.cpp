/*
 * Runs the decode loop that the formats share and hands their chunks to the output. Control passes
 * from the open step through the rate check and the opening of the output to the passes, and then
 * to the cleanup; a failure before the passes closes the decoder and returns without a flush.
 */
#include "decoders/decoder.h"

#include "decoders/decoder_table.h"
#include "output/output.h"
#include "output/output_buffers.h"
#include "platform/locks.h"
#include "platform/log.h"

bool WriteDecodedChunk(const char* step, void* data, int len) {
  if (svOutputWrite(data, len, &g_state) == 0) return true;
  svLog("%s svOutputWrite failed : len=%d g_state.stop=x%x g_fifoready=%d", step, len,
        g_state.stop.load(), g_fifoready.load());
  return false;
}

void RunPlayLoop(PlayDecoder& d, const PlayNames& names) {
  g_state.swapbytes = 0;
  g_state.ininterleaved = 1;
  if (d.Open() != 0) {
    svLog("%s %s failed on '%s'", names.play, names.open, g_state.path);
    d.Close();
    return;
  }
  if (int rate = g_state.samplerate.load(); rate < kMinSongRate || rate > kMaxSongRate) {
    svLog("%s sample rate %d Hz outside %d..%d Hz on '%s'", names.play, rate, kMinSongRate,
          kMaxSongRate, g_state.path);
    d.Close();
    return;
  }
  if (svOutputOpen() < 0) {
    svLog("%s svOutputOpen failed", names.play);
    d.Close();
    return;
  }
  if (g_markbon.load() == 0) g_markb = g_state.duration.load();

  const DecoderEntry& entry = DecoderForType(g_state.type);
  // Set at a Repeat jump, cleared by the next chunk: a jump that finds no data ends
  // the song instead of jumping for ever.
  bool jumped = false;
  for (;;) {
    svSleep(0);
    if (g_state.stop.load() != 0) break;
    // Publishes the new position before decoding, so the seek shows even if this pass fails.
    if (d.ServeSeek()) g_state.position = d.Position();
    DecodePass pass = d.Decode();
    if (pass == DecodePass::kFailed) break;
    g_state.position = d.Position();
    if (pass == DecodePass::kGoOn) {
      jumped = false;
      continue;
    }
    if (jumped || g_abloop.load() == 0 || !RepeatAllowed(entry.repeat, g_state.samplerate)) break;
    // Only stores the jump; ServeSeek carries it out at the top of the next pass, after the stop
    // check.
    d.RequestSeek(g_marka.load());
    jumped = true;
  }
  svOutputFlush();
  d.Close();
  g_state.position = 0;
  // Drops a request that came too late for a pass, so that it is not left for the next song.
  d.ClearSeek();
}
