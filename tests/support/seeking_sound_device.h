// A sound device that plays each block the moment it is submitted, keeps what it was
// given, and, when told, asks for a seek as the first block arrives (from the play
// thread itself, so the seek lands while the song is open whatever its length).
#pragma once

#include <cstdint>
#include <vector>

#include "core/player_state.h"
#include "output/sound_device.h"

class SeekingSoundDevice final : public SoundDevice {
 public:
  enum Seek { kNoSeek, kSeekToStart, kSeekToMiddle };

  SeekingSoundDevice(Seek seek, int32_t (*request)(DecodeSession&, int32_t), bool keep)
      : seek_(seek), request_(request), keep_(keep) {}

  int Open(int /*rate*/, SoundBlockDone done) override {
    done_ = done;
    return 0;
  }
  int Submit(int index, const uint8_t* data, uint32_t bytes) override {
    if (seek_ != kNoSeek && request_ != nullptr) {
      request_(g_state, seek_ == kSeekToStart ? 0 : g_state.duration.load() / 2);
      seek_ = kNoSeek;
    }
    played_ += bytes;
    if (keep_) stream_.insert(stream_.end(), data, data + bytes);
    done_(index);
    return 0;
  }
  int Pause() override { return 0; }
  int Resume() override { return 0; }
  void Reset() override {}
  int Close() override { return 0; }

  uint64_t played() const { return played_; }
  const std::vector<uint8_t>& stream() const { return stream_; }

 private:
  Seek seek_;
  int32_t (*request_)(DecodeSession&, int32_t);
  bool keep_;
  SoundBlockDone done_ = nullptr;
  uint64_t played_ = 0;
  std::vector<uint8_t> stream_;
};
