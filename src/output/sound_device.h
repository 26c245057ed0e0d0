// The sound device behind the sound channel: a queue of submitted blocks of 16-bit
// little-endian stereo PCM that the device plays in order, reporting each block back
// when it has been consumed.
//
// Two implementations: the SDL2 device of the program (default) and an in-process fake
// that tests install with svSoundDeviceUse.
//
// Threads: Open, Submit, Pause, Resume, Reset and Close come from the play thread or
// the GUI thread, never two at once (the sound channel serialises them). The completion
// notice runs on the device's own thread (or inside Reset, on the caller's) and must
// only mark the block free and wake the writer.
#pragma once

#include <cstdint>
#include <string>

// Called once per submitted block when the device has consumed it or discarded it.
using SoundBlockDone = void (*)(int index);

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  // Opens the default output for 16-bit stereo at rate Hz and starts it running.
  // 0, or a non-zero device error number (the device logs the reason).
  virtual int Open(int rate, SoundBlockDone done) = 0;
  // Why the last Open failed, in the words of the sound library (SDL_GetError for the
  // SDL2 device); "" when it gave none. Called after a failed Open only.
  virtual std::string OpenErrorText() const { return {}; }
  // Queues bytes of data as block index; the memory stays untouched by the caller until
  // the completion notice for index. 0, or a non-zero error number.
  virtual int Submit(int index, const uint8_t* data, uint32_t bytes) = 0;
  // Stops / restarts consuming blocks. 0, or a non-zero error number.
  virtual int Pause() = 0;
  virtual int Resume() = 0;
  // Returns every queued block as done, at once.
  virtual void Reset() = 0;
  // Returns what is queued as done and closes. 0, or a non-zero error number.
  virtual int Close() = 0;
};

// The device the next svOpenSndChannel opens: dev, or the SDL2 device for nullptr.
// Only while the sound channel is closed. Returns the device used before.
SoundDevice* svSoundDeviceUse(SoundDevice* dev);
// The SDL2 device of the program.
SoundDevice* svSdlSoundDevice();
// Shuts SDL's audio subsystem down when the SDL2 device started it (program exit).
void svSdlSoundDeviceQuit();
