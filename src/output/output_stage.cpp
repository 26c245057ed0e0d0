#include <algorithm>
#include <cstring>
#include <new>

#include "dsp/channel_mode.h"
#include "dsp/effects.h"
#include "dsp/equalizer.h"
#include "core/player_state.h"
#include "output/file_output.h"
#include "output/output.h"
#include "output/output_buffers.h"
#include "output/output_stage.h"
#include "output/sound_channel.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "settings/settings_record.h"

namespace {

constexpr int kMonoChunkBytes = kSndBlockBytes / 2;  // 6912 mono frames
constexpr uint32_t kPauseSleepMs = 100;
constexpr int64_t kBlockWaitMarginMs = 250;

// The output type of the song whose output is open; -1 before the first open.
int g_outputtype = -1;

int OutputTarget() { return g_outputtype >= 0 ? g_outputtype : svSetLoad(g_sets.output); }

bool Stopped() { return g_state.stop.load() != 0; }

// While the output is paused: 1 when the song must give up (its stop word, or the user's
// stop request, which the pause would otherwise turn into an endless retry), else 0
// once the pause has ended.
int PauseWait() {
  while (g_sndpaused.load() != 0) {
    if (Stopped() || g_stopall.load() != 0) return 1;
    svSleep(kPauseSleepMs);
  }
  return 0;
}

// Waits until the device gives block next back. A playing device returns a block at
// least once per block duration, so the wait is limited to that plus a margin: a device
// that has stopped reporting (a stopped sound server, an unplugged device) cannot hold
// the play thread for ever, and the caller rechecks the stop word and the busy flag
// after every round.
void WaitForBlock(int next) {
  SvEvent* ev = svSndChannelEvent();
  if (ev == nullptr) {
    svSleep(1);
    return;
  }
  int rate = std::max(g_state.samplerate.load(), kMinSongRate);
  int64_t ms = int64_t{kSndBlockFrames} * 1000 / rate + kBlockWaitMarginMs;
  g_sndwait.store(next);
  if (g_sndbusy[next].load() == 1) svSemaphoreWaitTimeout(ev, static_cast<uint32_t>(ms));
  g_sndwait.store(-1);
}

// At the end of a song (svOutputFlush) what the song has decoded is still handed over
// after a stop request of the engine (Next, Previous): a file gets the song's end. The
// flush gives up only after a failed delivery or on the user's Stop, and for the sound
// device on any stop bit when the pool is full, since the engine cuts that sound anyway.
bool FlushGivesUp() {
  const uint32_t stop = g_state.stop.load();
  if ((stop & kStopOutputDone) != 0 || g_stopall.load() != 0) return true;
  return stop != 0 && OutputTarget() == 0;
}

// Hands the full (or, at the end, partly filled) block over until it is taken. 1 when
// the song must give up: on any stop bit, or when flushing, as FlushGivesUp says.
int HandOver(bool flushing) {
  while (svFifoToOutput() != 0) {
    if (flushing ? FlushGivesUp() : Stopped()) return 1;
    if (PauseWait() != 0) return 1;
    if (g_fifoready.load() == 0) break;
  }
  return 0;
}

int FifoWrite(Fifo* fifo, const uint8_t* data, int len, bool flushing);

// Hands the effects' output on to the fill buffer: the produced bytes in g_fxbuffer,
// then whatever more the stage holds, until it holds nothing or the song stops.
// flushing: the end of the song (FifoWrite).
void HandOnEffects(Fifo* fifo, int produced, bool flushing = false) {
  while (produced > 0) {
    if (FifoWrite(fifo, g_fxbuffer.get(), produced, flushing) != 0) return;
    produced = kFxBufferBytes;
    ReceiveEffects(g_fxbuffer.get(), &produced);
  }
}

}  // namespace

int svOutputOpen(DecodeSession& /*s*/) {
  if (!g_fifo || !g_sndbuf[0]) {
    svLog("svOutputOpen output buffers not allocated");
    return -1;
  }
  const int type = svSetLoad(g_sets.output);
  if (type == 0 && svSndChannelCarriesOn(g_state.samplerate.load())) {
    // The end of the last song still plays at this rate: this song's first block is
    // queued right behind it, so the device plays the two without a gap.
    svFifoSetBuffer(g_fifo.get(), SndBlockBytes(g_sndpos));
    g_fifoready.store(0);
    svClearWorkBuffers();
  } else {
    // The end of the last song, if it still plays, plays out first (another rate, or
    // a file now); blocks left queued come back before the pool is cleared.
    svSndChannelEndHeld();
    svSndChannelDiscard();
    svFifoSetBuffer(g_fifo.get(), SndBlockBytes(0));
    g_fifoready.store(0);
    svClearBuffers();
    g_sndpos = 0;
    for (int i = 0; i < kSndBlockCount; ++i) {
      g_sndbusy[i].store(0);
      g_sndframes[i] = 0;
    }
  }
  EffectsSongStart();
  int32_t eqflags = svSetLoad(g_sets.eqflags);
  EqSetup((eqflags & 4) ? 31 : 10, 1, (eqflags >> 3) & 1);
  EqDoParamChange();
  svApplyVolumeGains();
  g_outputtype = type;
  if (g_outputtype == 0) {
    if (svOpenSndChannel() != 0) return -1;
  } else if (g_outputtype >= kOutputOgg && g_outputtype <= kOutputAif) {
    if (svOutputFileIsOpen()) {
      svLog("svOutputOpen warning output file was already open");
      svCloseOutputWriter();
      svCloseOutputFile();
    }
    if (svOpenOutputFile() != 0) {
      svLog("svOutputOpen svOpenOutputFile failed");
      return -1;
    }
  } else {
    svLog("svOutputOpen bad output type %d", g_outputtype);
    return -1;
  }
  return 1;
}

int svOutputWrite(DecodeSession& s, void* data, int len) {
  DecodeSession* pstate = &s;
  if (data == nullptr || len <= 0) return 0;
  auto* bytes = static_cast<uint8_t*>(data);
  if (pstate->swapbytes && len > 1)
    for (int w = 0; w + 1 < len; w += 2) std::swap(bytes[w], bytes[w + 1]);
  const bool mono = pstate->channels.load() == 1;
  const int chunk = mono ? kMonoChunkBytes : kSndBlockBytes;
  // Whole samples (mono) and whole frames (stereo) only, so the fill buffer never goes
  // half a frame out of step; a trailing partial one is dropped.
  const int usable = mono ? len & ~1 : len & ~3;
  for (int off = 0; off < usable && pstate->stop.load() == 0;) {
    int piece = std::min(chunk, usable - off);
    if (mono) {
      auto need = static_cast<uint32_t>(piece) * 2;
      if (g_monobufsize < need) {
        g_monobuf.reset(new (std::nothrow) uint8_t[need]);
        g_monobufsize = g_monobuf ? need : 0;
      }
      if (!g_monobuf) {
        svLog("svOutputWrite SVMALLOC failed");
        WriteFiFo(g_fifo.get(), bytes + off, piece & ~3);
      } else {
        uint8_t* out = g_monobuf.get();
        for (int s = 0; s < piece; s += 2, out += 4) {
          out[0] = out[2] = bytes[off + s];
          out[1] = out[3] = bytes[off + s + 1];
        }
        WriteFiFo(g_fifo.get(), g_monobuf.get(), static_cast<int>(need));
      }
    } else {
      if (!pstate->ininterleaved) svLog("svOutputWrite !pstate->ininterleaved");
      WriteFiFo(g_fifo.get(), bytes + off, piece);
    }
    off += piece;
  }
  return 0;
}

int WriteFiFo(Fifo* fifo, const uint8_t* data, int len) {
  if (EffectsEngage()) {
    if (!g_fxbuffer) {
      g_fxbuffer.reset(new (std::nothrow) uint8_t[kFxBufferBytes]);
      if (!g_fxbuffer) svLog("WriteFiFo SVMALLOC g_fxbuffer failed");
    }
    if (g_fxbuffer) {
      int produced = kFxBufferBytes;
      ApplyEffects(data, len, g_fxbuffer.get(), &produced);
      HandOnEffects(fifo, produced);
      return 0;
    }
  }
  svFifoWrite(fifo, data, len);
  return 0;
}

namespace {

// svFifoWrite; flushing: the end of the song (HandOver).
int FifoWrite(Fifo* fifo, const uint8_t* data, int len, bool flushing) {
  if (fifo == nullptr) return 1;
  if (len <= 0) {
    if (svFifoCount(fifo) > 0) {
      g_fifoready.store(1);
      HandOver(flushing);
    }
    return 0;
  }
  auto left = static_cast<uint32_t>(len);
  while (left > svFifoFree(fifo)) {
    uint32_t n = svFifoPut(fifo, data, svFifoFree(fifo));
    data += n;
    left -= n;
    g_fifoready.store(1);
    if (HandOver(flushing) != 0) return 1;
    if (flushing ? FlushGivesUp() : Stopped()) return 1;
  }
  svFifoPut(fifo, data, left);
  return 0;
}

}  // namespace

int svFifoWrite(Fifo* fifo, const uint8_t* data, int len) {
  return FifoWrite(fifo, data, len, false);
}

int svFifoToOutput() {
  Fifo* fifo = g_fifo.get();
  uint32_t a = svFifoCount(fifo);
  if (a == 0) {
    svLog("svFifoToOutput available == 0");
    g_fifoready.store(0);
    return 0;
  }
  const int type = OutputTarget();
  if (type == 0 && g_sndpaused.load() != 0) return 1;
  int next = g_sndpos == kSndBlockCount - 1 ? 0 : g_sndpos + 1;
  if (g_sndbusy[next].load() == 1) {
    WaitForBlock(next);
    return 1;
  }
  int16_t* block = g_sndbuf[g_sndpos].get();
  int frames = static_cast<int>(a / 4);
  g_sndframes[g_sndpos] = frames;
  ApplyOutputMode(block, frames);
  if (svSetLoad(g_sets.eqflags) & 1) EqProcess(block, static_cast<int>(a));
  bool failed;
  if (type != 0) {
    failed = svOutputToFile(block, frames, static_cast<int>(a), g_sndpos) != 0;
  } else {
    if (a < static_cast<uint32_t>(kSndBlockBytes))
      std::memset(SndBlockBytes(g_sndpos) + a, 0, kSndBlockBytes - a);
    g_sndbusy[g_sndpos].store(1);
    failed = waveWrite(block, static_cast<int>(a), g_sndpos) != 0;
    // A refused block is not queued: it must not stay marked busy.
    if (failed) g_sndbusy[g_sndpos].store(0);
  }
  if (failed) {
    g_state.stop.fetch_or(kStopOutputDone);
    return 1;
  }
  g_sndpos = next;
  svFifoSetBuffer(fifo, SndBlockBytes(next));
  g_fifoready.store(0);
  return 0;
}

int svOutputFlush(DecodeSession& /*s*/) {
  if (int32_t stop = g_stopall.load(); stop != 0) return stop;
  // After a failed delivery nothing more is handed over: the play loop may already be
  // closing the output on the GUI thread.
  if (uint32_t stop = g_state.stop.load(); (stop & kStopOutputDone) != 0)
    return static_cast<int>(stop);
  if (EffectsActive() && g_fxbuffer) {
    int produced = kFxBufferBytes;
    ApplyEffects(nullptr, 0, g_fxbuffer.get(), &produced);
    HandOnEffects(g_fifo.get(), produced, true);
  }
  return FifoWrite(g_fifo.get(), nullptr, 0, true);
}

void svOutputHold() {
  if (OutputTarget() == 0)
    svSndChannelHold();
  else
    svOutputClose(1);
}

void svOutputFinish() { svSndChannelEndHeld(); }

void svOutputClose(int wait) {
  if (OutputTarget() == 0) {
    svCloseSndChannel(wait);
  } else if (svOutputFileIsOpen()) {
    svCloseOutputWriter();
    svCloseOutputFile();
  }
}
