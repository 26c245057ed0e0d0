/*
 * A worker thread sleeps until the filler's announced position moves the target past what is
 * mapped, then maps towards it in pieces.
 */
#include "engine/page_mapper.h"

#include <sys/mman.h>

#include <algorithm>

void PageMapper::Start(unsigned char* base, int64_t size) {
  Stop();
  base_ = base;
  size_ = size;
  mapped_ = 0;
  wanted_ = 0;
  stop_ = false;
  thread_ = std::thread(&PageMapper::Run, this);
}

void PageMapper::Want(int64_t upto) {
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
    // The target never moves back or past the block: in a 100 MiB block, Want at 50 MiB gives 100,
    // not 114.
    wanted_ = std::max(wanted_, std::min(upto + kAhead, size_));
  }
  wake_.notify_one();
}

void PageMapper::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void PageMapper::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || mapped_ < wanted_; });
    if (stop_) return;
    const int64_t from = mapped_;
    const int64_t to = std::min(from + kStep, wanted_);
    // Unlocked during the kernel call, so Want need not wait for a piece to be mapped.
    lock.unlock();
    // Only a hint: a kernel without MADV_POPULATE_WRITE leaves the pages to the faults.
    madvise(base_ + from, static_cast<std::size_t>(to - from), MADV_POPULATE_WRITE);
    lock.lock();
    mapped_ = to;
  }
}
