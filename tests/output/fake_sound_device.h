// An in-process sound device for tests: it queues the submitted blocks and consumes
// them only when the test says so (CompleteOne, or at once with autocomplete), copying
// each block's bytes at that moment, as a real device would read them while playing.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "output/sound_device.h"

class FakeSoundDevice final : public SoundDevice {
 public:
  struct Block {
    int index = -1;
    std::vector<uint8_t> bytes;
  };

  // Behaviour, set before use.
  int failopen = 0;      // error number Open returns
  std::string failtext;  // the reason a failed Open gives (OpenErrorText)
  int failsubmit = 0;    // error number Submit returns
  int failpause = 0;     // error number Pause returns
  bool autocomplete = false;  // consume every block as it is submitted

  int Open(int rate, SoundBlockDone done) override {
    std::lock_guard lock(mu_);
    ++attempts_;
    if (failopen) return failopen;
    ++opens_;
    rate_ = rate;
    done_ = done;
    open_ = true;
    paused_ = false;
    return 0;
  }
  std::string OpenErrorText() const override { return failtext; }
  int Submit(int index, const uint8_t* data, uint32_t bytes) override {
    std::lock_guard lock(mu_);
    if (!open_) return 99;
    if (failsubmit) return failsubmit;
    if (count_ == static_cast<int>(queue_.size())) return 98;
    queue_[(head_ + count_++) % queue_.size()] = {index, data, bytes};
    if (autocomplete) ConsumeLocked();
    return 0;
  }
  int Pause() override {
    std::lock_guard lock(mu_);
    if (failpause) return failpause;
    paused_ = true;
    return 0;
  }
  int Resume() override {
    std::lock_guard lock(mu_);
    paused_ = false;
    return 0;
  }
  void Reset() override {
    std::lock_guard lock(mu_);
    ++resets_;
    while (count_ > 0) {
      int index = Pop().index;
      ++discarded_;
      done_(index);
    }
  }
  int Close() override {
    Reset();
    std::lock_guard lock(mu_);
    ++closes_;
    open_ = false;
    return 0;
  }

  // Plays the oldest queued block unless paused. False when nothing was played.
  bool CompleteOne() {
    std::lock_guard lock(mu_);
    if (paused_ || count_ == 0) return false;
    ConsumeLocked();
    return true;
  }

  int opens() { std::lock_guard l(mu_); return opens_; }
  int attempts() { std::lock_guard l(mu_); return attempts_; }  // opens tried, failed too
  int closes() { std::lock_guard l(mu_); return closes_; }
  int rate() { std::lock_guard l(mu_); return rate_; }
  bool paused() { std::lock_guard l(mu_); return paused_; }
  int queued() { std::lock_guard l(mu_); return count_; }
  int discarded() { std::lock_guard l(mu_); return discarded_; }
  std::vector<Block> played() { std::lock_guard l(mu_); return played_; }
  // The bytes of every played block, in order.
  std::vector<uint8_t> stream() {
    std::lock_guard l(mu_);
    std::vector<uint8_t> all;
    for (const Block& b : played_) all.insert(all.end(), b.bytes.begin(), b.bytes.end());
    return all;
  }

 private:
  struct Pending {
    int index;
    const uint8_t* data;
    uint32_t bytes;
  };
  // The queue is a fixed ring, so submitting allocates nothing on the play thread.
  Pending Pop() {
    Pending p = queue_[head_];
    head_ = (head_ + 1) % static_cast<int>(queue_.size());
    --count_;
    return p;
  }
  void ConsumeLocked() {
    Pending p = Pop();
    played_.push_back({p.index, std::vector<uint8_t>(p.data, p.data + p.bytes)});
    done_(p.index);
  }

  std::mutex mu_;
  SoundBlockDone done_ = nullptr;
  bool open_ = false;
  bool paused_ = false;
  int attempts_ = 0, opens_ = 0, closes_ = 0, rate_ = 0, resets_ = 0, discarded_ = 0;
  std::array<Pending, 8> queue_{};
  int head_ = 0, count_ = 0;
  std::vector<Block> played_;
};
