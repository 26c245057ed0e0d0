#include "output/sound_channel.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "dsp/channel_mode.h"
#include "output/output.h"
#include "output/output_buffers.h"
#include "output/sound_device.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"

std::atomic<int32_t> g_sndpaused{0};
std::atomic<int32_t> g_sndwait{-1};
std::atomic<int32_t> g_sndabortwait{0};

namespace {

constexpr int32_t kUnityGain = 32767;
constexpr int kPlayOutMarginMs = 500;  // beyond the queued duration
constexpr uint32_t kPlayOutSleepMs = 5;

// Serialises the device calls of the play thread and the GUI thread. Never held while
// waiting for blocks, and never taken by the completion notice.
std::mutex g_chanmutex;
SoundDevice* g_device = nullptr;      // the open device; guarded
SoundDevice* g_nextdevice = nullptr;  // the device the next open uses (nullptr: SDL)
bool g_open = false;                  // guarded
int g_openrate = 0;                   // rate the device was opened at; guarded
// The device runs on with the end of the last song queued (svSndChannelHold); guarded.
bool g_held = false;
// The auto-reset event the writer waits on; read by the completion notice.
std::atomic<SvEvent*> g_event{nullptr};
// The block pool of the stage that opened the device last, whose busy flags the
// completion notice clears; nullptr before the first open and after that stage went.
// Set under the lock, read by the completion notice without it.
std::atomic<BlockPool*> g_pool{nullptr};
// That stage's owner's stop request, which ends the play-out wait; guarded.
const std::atomic<int32_t>* g_stoprequest = nullptr;

bool ReopenEverySong() { return svSetLoad(g_sets.outputs[0].flags) != 0; }

int BusyBlocks() {
  const BlockPool* pool = g_pool.load();
  return pool != nullptr ? pool->Busy() : 0;
}

void DeleteEvent() {
  if (SvEvent* ev = g_event.exchange(nullptr)) svSemaphoreDelete(ev);
}

// Pauses and empties the open device, then closes it when asked to. Lock held.
void StopDeviceLocked(bool close) {
  g_held = false;
  if (!g_open) return;
  g_device->Pause();
  g_device->Reset();
  if (!close) return;
  if (g_device->Close() != 0) svLog("svCloseSndChannel device close failed");
  g_open = false;
  g_device = nullptr;
}

// Lets the queued blocks play out, bounded by their duration plus a margin. heldtail:
// the end of a song that was left playing (svSndChannelEndHeld); a Stop given since
// still cuts it, and the engine's own stop request (a Single Play end, a fill that
// found nothing more) does not.
void PlayOut(int rate, const std::atomic<int32_t>* stoprequest, bool heldtail = false) {
  if (!heldtail) g_sndabortwait.store(0);
  int busy = BusyBlocks();
  if (busy == 0 || rate <= 0) return;
  int64_t queuedms = int64_t{busy} * kSndBlockFrames * 1000 / std::max(rate, kMinSongRate);
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(queuedms + kPlayOutMarginMs);
  auto last = std::chrono::steady_clock::now();
  while (BusyBlocks() > 0) {
    if (g_sndabortwait.load() != 0 ||
        (!heldtail && stoprequest != nullptr && stoprequest->load() != 0))
      return;
    const auto now = std::chrono::steady_clock::now();
    // A paused device plays nothing: the wait goes on, and the pause does not count
    // against the deadline.
    if (g_sndpaused.load() != 0) deadline += now - last;
    last = now;
    if (now > deadline) {
      svLog("svCloseSndChannel play-out of %d blocks not reported within %lld ms", busy,
            static_cast<long long>(queuedms + kPlayOutMarginMs));
      return;
    }
    svSleep(kPlayOutSleepMs);
    if (IsGuiThread()) AppYield();
  }
}

}  // namespace

SoundDevice* svSoundDeviceUse(SoundDevice* dev) {
  std::lock_guard lock(g_chanmutex);
  SoundDevice* before = g_nextdevice ? g_nextdevice : svSdlSoundDevice();
  g_nextdevice = dev;
  return before;
}

void svSndBlockDone(int index) {
  if (index < 0 || index >= kSndBlockCount) return;
  if (BlockPool* pool = g_pool.load()) pool->busy[index].store(0);
  if (g_sndwait.load() == index) {
    if (SvEvent* ev = g_event.load()) svSemaphorePost(ev);
  }
}

int svOpenSndChannel(BlockPool& pool, int rate, const std::atomic<int32_t>* stoprequest,
                     std::string* deviceerror) {
  std::lock_guard lock(g_chanmutex);
  if (g_open && g_pool.load() != &pool) {
    // Another stage's sound still plays: it is cut off.
    StopDeviceLocked(true);
    DeleteEvent();
  }
  g_pool.store(&pool);
  g_stoprequest = stoprequest;
  if (g_open) {
    if (!ReopenEverySong() && g_openrate == rate) {
      g_sndwait.store(-1);
      // The last close left the device paused; it runs again unless the user paused.
      if (g_sndpaused.load() == 0) g_device->Resume();
      return 0;
    }
    StopDeviceLocked(true);
    DeleteEvent();
  }
  if (g_event.load() == nullptr) {
    SvEvent* ev = nullptr;
    if (svSemaphoreNew(&ev) != 0) {
      svLog("svOpenSndChannel svSemaphoreNew failed");
      return 1;
    }
    g_event.store(ev);
  }
  g_sndwait.store(-1);
  SoundDevice* dev = g_nextdevice ? g_nextdevice : svSdlSoundDevice();
  if (dev->Open(rate, &svSndBlockDone) != 0) {
    svLog("svOpenSndChannel failed to open a sound channel");
    if (deviceerror != nullptr) *deviceerror = dev->OpenErrorText();
    // The next open creates its event afresh.
    DeleteEvent();
    return kSndDeviceRefused;
  }
  g_device = dev;
  g_open = true;
  g_openrate = rate;
  g_sndpaused.store(0);
  return 0;
}

void svCloseSndChannel(int wait, bool forceclose) {
  bool open;
  int rate;
  const std::atomic<int32_t>* stoprequest;
  {
    std::lock_guard lock(g_chanmutex);
    open = g_open;
    rate = g_openrate;
    stoprequest = g_stoprequest;
  }
  if (open && wait != 0) PlayOut(rate, stoprequest);
  std::lock_guard lock(g_chanmutex);
  if (g_open) {
    bool close = forceclose || ReopenEverySong();
    StopDeviceLocked(close);
    if (!close) return;
  }
  DeleteEvent();
}

void svSndChannelHold() {
  {
    std::lock_guard lock(g_chanmutex);
    if (g_open && !ReopenEverySong()) {
      g_held = true;
      return;
    }
  }
  svCloseSndChannel(1);
}

bool svSndChannelCarriesOn(const BlockPool& pool, int rate) {
  std::lock_guard lock(g_chanmutex);
  return g_held && g_open && g_pool.load() == &pool && !ReopenEverySong() && g_openrate == rate;
}

void svSndChannelEndHeld() {
  int rate;
  {
    std::lock_guard lock(g_chanmutex);
    if (!g_held) return;
    g_held = false;
    rate = g_openrate;
  }
  PlayOut(rate, nullptr, true);
  svCloseSndChannel(0);
}

void svSndChannelCut() {
  std::lock_guard lock(g_chanmutex);
  if (!g_open) return;
  g_held = false;
  g_device->Pause();
  g_device->Reset();
  // A writer waiting for a block goes on to see the stop.
  if (SvEvent* ev = g_event.load()) svSemaphorePost(ev);
}

int waveWrite(int16_t* block, int length, int index) {
  int32_t left = g_leftgain.load(std::memory_order_relaxed);
  int32_t right = g_rightgain.load(std::memory_order_relaxed);
  int frames = length / 4;
  // 32-bit product, arithmetic shift (rounds toward minus infinity); unity is bit-exact.
  if (left != kUnityGain)
    for (int f = 0; f < frames; ++f) block[2 * f] = static_cast<int16_t>((block[2 * f] * left) >> 15);
  if (right != kUnityGain)
    for (int f = 0; f < frames; ++f)
      block[2 * f + 1] = static_cast<int16_t>((block[2 * f + 1] * right) >> 15);
  int err;
  {
    std::lock_guard lock(g_chanmutex);
    err = g_open ? g_device->Submit(index, reinterpret_cast<const uint8_t*>(block),
                                    static_cast<uint32_t>(length))
                 : -1;
  }
  if (err != 0) {
    svLog("waveWrite submit failed err=%d", err);
    return -1;
  }
  return 0;
}

namespace {

// Pauses or resumes the open device: 0, or 1 without a device or when it refused
// (logged with failtext and its error number).
int DeviceCallLocked(int (SoundDevice::*call)(), const char* failtext) {
  if (!g_open) return 1;
  if (int err = (g_device->*call)(); err != 0) {
    svLog(failtext, err);
    return 1;
  }
  return 0;
}

int PauseSoundLocked() {
  return DeviceCallLocked(&SoundDevice::Pause, "PauseSound device pause err=%d");
}

int ResumeSoundLocked() {
  return DeviceCallLocked(&SoundDevice::Resume, "ResumeSound device resume err=%d");
}

}  // namespace

int PauseSound() {
  std::lock_guard lock(g_chanmutex);
  return PauseSoundLocked();
}

int ResumeSound() {
  std::lock_guard lock(g_chanmutex);
  return ResumeSoundLocked();
}

int svSoundPause(int flag) {
  std::lock_guard lock(g_chanmutex);
  int old = g_sndpaused.load();
  if (flag != 0 && old == 0) {
    if (PauseSoundLocked() == 0) {
      g_sndpaused.store(1);
      // A writer waiting for a block would wait in vain: let it go to the pause wait.
      if (SvEvent* ev = g_event.load()) svSemaphorePost(ev);
    }
  } else if (old == 1) {
    if (ResumeSoundLocked() == 0) g_sndpaused.store(0);
  }
  return old;
}

void svSndChannelDiscard() {
  std::lock_guard lock(g_chanmutex);
  if (g_open) g_device->Reset();
}

bool svSndChannelIsOpen() {
  std::lock_guard lock(g_chanmutex);
  return g_open;
}

void svSndChannelForget(const BlockPool& pool) {
  std::lock_guard lock(g_chanmutex);
  if (g_pool.load() != &pool) return;
  // What the device still holds of the pool comes back before the pool goes.
  if (g_open) g_device->Reset();
  g_pool.store(nullptr);
  g_stoprequest = nullptr;
}

void svSndChannelCloseAtExit() {
  svCloseSndChannel(0, true);
  svSdlSoundDeviceQuit();
}

SvEvent* svSndChannelEvent() { return g_event.load(); }
