// The SDL2 sound device: SDL's pull callback copies from the queue of submitted blocks;
// a block that has been copied out whole is reported done.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "output/output_buffers.h"
#include "output/sound_device.h"
#include "platform/log.h"

namespace {

class SdlSoundDevice final : public SoundDevice {
 public:
  int Open(int rate, SoundBlockDone done) override;
  std::string OpenErrorText() const override { return openerror_; }
  int Submit(int index, const uint8_t* data, uint32_t bytes) override;
  int Pause() override;
  int Resume() override;
  void Reset() override;
  int Close() override;
  void Quit();

 private:
  struct Queued {
    const uint8_t* data;
    uint32_t bytes;
    int index;
  };
  static void Callback(void* self, Uint8* stream, int len);
  void Fill(Uint8* stream, int len);
  void ReturnAllLocked();

  SDL_AudioDeviceID dev_ = 0;
  std::string openerror_;  // SDL's text for the last failed Open
  bool inited_ = false;  // this device started SDL's audio subsystem
  // The queue, touched only under SDL's device lock (SDL holds it around the callback).
  SoundBlockDone done_ = nullptr;
  Queued queue_[kSndBlockCount] = {};
  int head_ = 0;
  int count_ = 0;
  uint32_t offset_ = 0;  // bytes of the front block already copied out
};

int SdlSoundDevice::Open(int rate, SoundBlockDone done) {
  if (dev_ != 0) {
    svLog("SdlSoundDevice::Open device already open");
    openerror_ = "the sound device is already open";
    return 1;
  }
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    // SIGTERM, SIGINT and SIGHUP are the program's own (they run the Quit command): SDL
    // must not turn them into events nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      openerror_ = SDL_GetError();
      svLog("SdlSoundDevice::Open SDL_InitSubSystem failed: %s", openerror_.c_str());
      return 2;
    }
    inited_ = true;
  }
  done_ = done;
  head_ = count_ = 0;
  offset_ = 0;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlSoundDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts when the hardware wants another format.
  dev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev_ == 0) {
    openerror_ = SDL_GetError();
    svLog("SdlSoundDevice::Open SDL_OpenAudioDevice failed at %d Hz: %s", rate,
          openerror_.c_str());
    return 3;
  }
  SDL_PauseAudioDevice(dev_, 0);
  return 0;
}

int SdlSoundDevice::Submit(int index, const uint8_t* data, uint32_t bytes) {
  if (dev_ == 0) return 1;
  SDL_LockAudioDevice(dev_);
  int err = 0;
  if (count_ == kSndBlockCount) {
    err = 2;
  } else {
    queue_[(head_ + count_) % kSndBlockCount] = Queued{data, bytes, index};
    ++count_;
  }
  SDL_UnlockAudioDevice(dev_);
  return err;
}

int SdlSoundDevice::Pause() {
  if (dev_ == 0) return 1;
  SDL_PauseAudioDevice(dev_, 1);
  return 0;
}

int SdlSoundDevice::Resume() {
  if (dev_ == 0) return 1;
  SDL_PauseAudioDevice(dev_, 0);
  return 0;
}

void SdlSoundDevice::ReturnAllLocked() {
  while (count_ > 0) {
    int index = queue_[head_].index;
    head_ = (head_ + 1) % kSndBlockCount;
    --count_;
    done_(index);
  }
  offset_ = 0;
}

void SdlSoundDevice::Reset() {
  if (dev_ == 0) return;
  SDL_LockAudioDevice(dev_);
  ReturnAllLocked();
  SDL_UnlockAudioDevice(dev_);
}

int SdlSoundDevice::Close() {
  if (dev_ == 0) return 1;
  Reset();
  // Waits for a running callback to end; none runs afterwards.
  SDL_CloseAudioDevice(dev_);
  dev_ = 0;
  return 0;
}

void SdlSoundDevice::Quit() {
  if (dev_ != 0) Close();
  if (inited_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  inited_ = false;
}

void SdlSoundDevice::Callback(void* self, Uint8* stream, int len) {
  static_cast<SdlSoundDevice*>(self)->Fill(stream, len);
}

// Runs on SDL's audio thread with the device lock held.
void SdlSoundDevice::Fill(Uint8* stream, int len) {
  uint32_t want = static_cast<uint32_t>(std::max(len, 0));
  while (want > 0 && count_ > 0) {
    Queued& q = queue_[head_];
    uint32_t n = std::min(want, q.bytes - offset_);
    std::memcpy(stream, q.data + offset_, n);
    stream += n;
    want -= n;
    offset_ += n;
    if (offset_ == q.bytes) {
      int index = q.index;
      head_ = (head_ + 1) % kSndBlockCount;
      --count_;
      offset_ = 0;
      done_(index);
    }
  }
  if (want > 0) std::memset(stream, 0, want);  // nothing queued: silence
}

SdlSoundDevice g_sdldevice;

}  // namespace

SoundDevice* svSdlSoundDevice() { return &g_sdldevice; }

void svSdlSoundDeviceQuit() { g_sdldevice.Quit(); }
