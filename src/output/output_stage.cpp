#include "output/output_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/decode_session.h"
#include "dsp/channel_mode.h"
#include "output/output.h"
#include "output/sound_channel.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "settings/settings_record.h"

namespace {

constexpr int kMonoChunkBytes = kSndBlockBytes / 2;  // 6912 mono frames
constexpr uint32_t kPauseSleepMs = 100;
constexpr int64_t kBlockWaitMarginMs = 250;

// Scales len bytes of 16-bit little-endian samples by gain in place, rounded and held
// within 16 bits. The bytes need not be aligned.
void ScaleSamples(uint8_t* bytes, int len, double gain) {
  for (int i = 0; i + 1 < len; i += 2) {
    int16_t v;
    std::memcpy(&v, bytes + i, 2);
    const double scaled = std::nearbyint(v * gain);
    v = static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
    std::memcpy(bytes + i, &v, 2);
  }
}

}  // namespace

OutputStage::OutputStage(OutputTarget target, StageOwnerWords words)
    : target_(std::move(target)), words_(words), effects_(words.fxchanged) {
  if (!IsPlayer()) file_.name = target_.path;
}

OutputStage::~OutputStage() { svSndChannelForget(pool_); }

int OutputStage::SetUp() {
  if (!pool_.Allocate()) {
    svLog("svAllocBuffers SVMALLOC g_sndbuf failed");
    return 1;
  }
  if (svFifoCreate(&fifo_, pool_.Bytes(0), kSndBlockBytes) == nullptr) {
    svLog("svFifoCreate failed");
    TearDown();
    return 1;
  }
  return 0;
}

void OutputStage::TearDown() {
  svSndChannelForget(pool_);
  pool_.Free();
  svFifoDelete(&fifo_);
  monobuf_.reset();
  monobufsize_ = 0;
  effects_.Free();
}

int OutputStage::SettingsTarget() const {
  return IsPlayer() ? svSetLoad(g_sets.output) : target_.type;
}

int OutputStage::CurrentTarget() const {
  return outputtype_ >= 0 ? outputtype_ : SettingsTarget();
}

bool OutputStage::Stopped() const { return song_ != nullptr && song_->stop.load() != 0; }

bool OutputStage::StopRequested() const {
  return words_.stoprequest != nullptr && words_.stoprequest->load() != 0;
}

bool OutputStage::Paused() const { return words_.paused != nullptr && words_.paused->load() != 0; }

void OutputStage::SetHandingOver(int32_t v) {
  handingover_.store(v);
}

// While the output is paused: 1 when the song must give up (its stop word, or the owner's
// stop request, which the pause would otherwise turn into an endless retry), else 0
// once the pause has ended.
int OutputStage::PauseWait() {
  while (Paused()) {
    if (Stopped() || StopRequested()) return 1;
    svSleep(kPauseSleepMs);
  }
  return 0;
}

// Waits until the device gives block next back. A playing device returns a block at
// least once per block duration, so the wait is limited to that plus a margin: a device
// that has stopped reporting (a stopped sound server, an unplugged device) cannot hold
// the stage's thread for ever, and the caller rechecks the stop word and the busy flag
// after every round.
void OutputStage::WaitForBlock(int next) {
  SvEvent* ev = svSndChannelEvent();
  if (ev == nullptr) {
    svSleep(1);
    return;
  }
  int rate = std::max(song_ != nullptr ? song_->samplerate.load() : 0, kMinSongRate);
  int64_t ms = int64_t{kSndBlockFrames} * 1000 / rate + kBlockWaitMarginMs;
  g_sndwait.store(next);
  if (pool_.busy[next].load() == 1) svSemaphoreWaitTimeout(ev, static_cast<uint32_t>(ms));
  g_sndwait.store(-1);
}

// At the end of a song (Flush) what the song has decoded is still handed over after a
// stop request of the owner's engine (Next, Previous): a file gets the song's end. The
// flush gives up only after a failed delivery or on the owner's stop request, and for the
// sound device on any stop bit when the pool is full, since the engine cuts that sound
// anyway.
bool OutputStage::FlushGivesUp() const {
  const uint32_t stop = song_ != nullptr ? song_->stop.load() : 0;
  if ((stop & kStopOutputDone) != 0 || StopRequested()) return true;
  return stop != 0 && CurrentTarget() == 0;
}

// Hands the full (or, at the end, partly filled) block over until it is taken. 1 when
// the song must give up: on any stop bit, or when flushing, as FlushGivesUp says.
int OutputStage::HandOver(bool flushing) {
  while (ToOutput() != 0) {
    if (flushing ? FlushGivesUp() : Stopped()) return 1;
    if (PauseWait() != 0) return 1;
    if (handingover_.load() == 0) break;
  }
  return 0;
}

// Hands the effects' output on to the fill buffer: the produced bytes in the effects'
// buffer, then whatever more the stage holds, until it holds nothing or the song stops.
// flushing: the end of the song (FifoWrite).
void OutputStage::HandOnEffects(int produced, bool flushing) {
  uint8_t* buffer = effects_.Buffer();
  while (produced > 0) {
    if (FifoWrite(buffer, produced, flushing) != 0) return;
    produced = kFxBufferBytes;
    effects_.Receive(buffer, &produced);
  }
}

int OutputStage::Open(DecodeSession& s) {
  if (pool_.blocks[0] == nullptr || fifo_.buf == nullptr) {
    svLog("svOutputOpen output buffers not allocated");
    return -1;
  }
  song_ = &s;
  const int type = SettingsTarget();
  const int rate = s.samplerate.load();
  gain_ = std::isfinite(s.gain) && s.gain >= 0 ? s.gain : 1.0;
  if (IsPlayer() && type == 0 && svSndChannelCarriesOn(pool_, rate)) {
    // The end of the last song still plays at this rate: this song's first block is
    // queued right behind it, so the device plays the two without a gap.
    svFifoSetBuffer(&fifo_, pool_.Bytes(pool_.pos));
    SetHandingOver(0);
    svFifoClear(&fifo_);
  } else {
    if (IsPlayer()) {
      // The end of the last song, if it still plays, plays out first (another rate, or
      // a file now); blocks left queued come back before the pool is cleared.
      svSndChannelEndHeld();
      svSndChannelDiscard();
    }
    svFifoSetBuffer(&fifo_, pool_.Bytes(0));
    SetHandingOver(0);
    pool_.Clear();
    svFifoClear(&fifo_);
    pool_.pos = 0;
    for (int i = 0; i < kSndBlockCount; ++i) {
      pool_.busy[i].store(0);
      pool_.frames[i] = 0;
    }
  }
  if (monobuf_) std::fill_n(monobuf_.get(), monobufsize_, uint8_t{0});
  effects_.SongStart(rate);
  int32_t eqflags = svSetLoad(g_sets.eqflags);
  EqSetBands((eqflags & 4) ? 31 : 10, (eqflags >> 3) & 1);
  EqDoParamChange();
  eq_.SongStart(rate);
  if (IsPlayer()) svApplyVolumeGains();
  outputtype_ = type;
  if (outputtype_ == 0 && IsPlayer()) {
    std::string reason;
    if (int err = svOpenSndChannel(pool_, rate, words_.stoprequest, &reason); err != 0) {
      if (err == kSndDeviceRefused) devicefailure_ = std::move(reason);
      s.stop.fetch_or(kStopOutputDone);
      return -1;
    }
  } else if (outputtype_ >= kOutputOgg && outputtype_ <= kOutputAif) {
    if (file_.IsOpen()) {
      svLog("svOutputOpen warning output file was already open");
      file_.CloseWriter();
      file_.Close();
    }
    const FileFormatOptions options =
        IsPlayer() ? FileFormatOptions::FromSettings() : target_.options;
    if (file_.Open(outputtype_, rate, options) != 0) {
      svLog("svOutputOpen svOpenOutputFile failed");
      return -1;
    }
  } else {
    svLog("svOutputOpen bad output type %d", outputtype_);
    return -1;
  }
  return 1;
}

int OutputStage::Write(DecodeSession& s, void* data, int len) {
  song_ = &s;
  if (data == nullptr || len <= 0) return 0;
  auto* bytes = static_cast<uint8_t*>(data);
  if (s.swapbytes && len > 1)
    for (int w = 0; w + 1 < len; w += 2) std::swap(bytes[w], bytes[w + 1]);
  // The song's gain comes first, before the effects, the channel mode and the equalizer;
  // at unity the samples stay exactly as decoded.
  if (gain_ != 1.0) ScaleSamples(bytes, len, gain_);
  const bool mono = s.channels.load() == 1;
  const int chunk = mono ? kMonoChunkBytes : kSndBlockBytes;
  // Whole samples (mono) and whole frames (stereo) only, so the fill buffer never goes
  // half a frame out of step; a trailing partial one is dropped.
  const int usable = mono ? len & ~1 : len & ~3;
  for (int off = 0; off < usable && s.stop.load() == 0;) {
    int piece = std::min(chunk, usable - off);
    if (mono) {
      auto need = static_cast<uint32_t>(piece) * 2;
      if (monobufsize_ < need) {
        monobuf_.reset(new (std::nothrow) uint8_t[need]);
        monobufsize_ = monobuf_ ? need : 0;
      }
      if (!monobuf_) {
        svLog("svOutputWrite SVMALLOC failed");
        WriteFiFo(bytes + off, piece & ~3);
      } else {
        uint8_t* out = monobuf_.get();
        for (int i = 0; i < piece; i += 2, out += 4) {
          out[0] = out[2] = bytes[off + i];
          out[1] = out[3] = bytes[off + i + 1];
        }
        WriteFiFo(monobuf_.get(), static_cast<int>(need));
      }
    } else {
      if (!s.ininterleaved) svLog("svOutputWrite !pstate->ininterleaved");
      WriteFiFo(bytes + off, piece);
    }
    off += piece;
  }
  return 0;
}

// Runs the effects stage when active, then the fill buffer. Always 0.
int OutputStage::WriteFiFo(const uint8_t* data, int len) {
  if (effects_.Engage()) {
    if (uint8_t* buffer = effects_.Buffer()) {
      int produced = kFxBufferBytes;
      effects_.Apply(data, len, buffer, &produced);
      HandOnEffects(produced);
      return 0;
    }
    svLog("WriteFiFo SVMALLOC g_fxbuffer failed");
  }
  FifoWrite(data, len, false);
  return 0;
}

int OutputStage::FifoWrite(const uint8_t* data, int len) { return FifoWrite(data, len, false); }

// FifoWrite; flushing: the end of the song (HandOver).
int OutputStage::FifoWrite(const uint8_t* data, int len, bool flushing) {
  Fifo* fifo = &fifo_;
  if (len <= 0) {
    if (svFifoCount(fifo) > 0) {
      SetHandingOver(1);
      HandOver(flushing);
    }
    return 0;
  }
  auto left = static_cast<uint32_t>(len);
  while (left > svFifoFree(fifo)) {
    uint32_t n = svFifoPut(fifo, data, svFifoFree(fifo));
    data += n;
    left -= n;
    SetHandingOver(1);
    if (HandOver(flushing) != 0) return 1;
    if (flushing ? FlushGivesUp() : Stopped()) return 1;
  }
  svFifoPut(fifo, data, left);
  return 0;
}

int OutputStage::ToOutput() {
  Fifo* fifo = &fifo_;
  uint32_t a = svFifoCount(fifo);
  if (a == 0) {
    svLog("svFifoToOutput available == 0");
    SetHandingOver(0);
    return 0;
  }
  const int type = CurrentTarget();
  if (type == 0 && Paused()) return 1;
  const int pos = pool_.pos;
  int next = pos == kSndBlockCount - 1 ? 0 : pos + 1;
  if (pool_.busy[next].load() == 1) {
    WaitForBlock(next);
    return 1;
  }
  int16_t* block = pool_.blocks[pos].get();
  int frames = static_cast<int>(a / 4);
  pool_.frames[pos] = frames;
  ApplyOutputMode(block, frames);
  if (svSetLoad(g_sets.eqflags) & 1) eq_.Process(block, static_cast<int>(a));
  bool failed;
  if (type != 0) {
    failed = file_.Write(block, frames, static_cast<int>(a)) != 0;
  } else {
    if (a < static_cast<uint32_t>(kSndBlockBytes))
      std::memset(pool_.Bytes(pos) + a, 0, kSndBlockBytes - a);
    pool_.busy[pos].store(1);
    failed = waveWrite(block, static_cast<int>(a), pos) != 0;
    // A refused block is not queued: it must not stay marked busy.
    if (failed) pool_.busy[pos].store(0);
  }
  if (failed) {
    if (song_ != nullptr) song_->stop.fetch_or(kStopOutputDone);
    return 1;
  }
  pool_.pos = next;
  svFifoSetBuffer(fifo, pool_.Bytes(next));
  SetHandingOver(0);
  return 0;
}

int OutputStage::Flush(DecodeSession& s) {
  song_ = &s;
  if (words_.stoprequest != nullptr)
    if (int32_t stop = words_.stoprequest->load(); stop != 0) return stop;
  // After a failed delivery nothing more is handed over: the owner may already be
  // closing the output on its own thread.
  if (uint32_t stop = s.stop.load(); (stop & kStopOutputDone) != 0) return static_cast<int>(stop);
  if (EffectsActive() && effects_.HasBuffer()) {
    int produced = kFxBufferBytes;
    effects_.Apply(nullptr, 0, effects_.Buffer(), &produced);
    HandOnEffects(produced, true);
  }
  return FifoWrite(nullptr, 0, true);
}

void OutputStage::Hold() {
  if (CurrentTarget() == 0)
    svSndChannelHold();
  else
    Close(1);
}

void OutputStage::Finish() {
  if (IsPlayer()) svSndChannelEndHeld();
}

void OutputStage::Close(int wait) {
  if (CurrentTarget() == 0) {
    if (IsPlayer()) svCloseSndChannel(wait);
  } else if (file_.IsOpen()) {
    const int type = file_.type;
    file_.CloseWriter();
    // Only a whole file gets the song's tags; a failed one is gone.
    // The tags go in while the file is still the hidden partial one; then it is put in
    // place whole.
    if (file_.Close(false) == 0) {
      WriteSongMetadata(file_.path, type, metadata_);
      file_.Commit();
    }
  }
}

bool OutputStage::TakeDeviceFailure(std::string* text) {
  if (!devicefailure_) return false;
  if (text != nullptr) *text = std::move(*devicefailure_);
  devicefailure_.reset();
  return true;
}

int svOutputOpen(DecodeSession& s) {
  if (s.output == nullptr) {
    svLog("svOutputOpen output buffers not allocated");
    return -1;
  }
  return s.output->Open(s);
}

int svOutputWrite(DecodeSession& s, void* data, int len) {
  // The song plays: the lines its thread held back until its first sound are written now.
  svLogRelease();
  return s.output != nullptr ? s.output->Write(s, data, len) : 1;
}

int svOutputFlush(DecodeSession& s) {
  return s.output != nullptr ? s.output->Flush(s) : 1;
}

int svOutputHandingOver(const DecodeSession& s) {
  return s.output != nullptr ? s.output->HandingOver() : 0;
}
