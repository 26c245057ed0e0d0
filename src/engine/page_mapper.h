// Maps the pages of a block of new memory ahead of the code that fills it, on a thread
// of its own. Fresh memory gets its pages from the kernel one 4 KiB page fault at a
// time as it is first written; mapped beforehand (madvise MADV_POPULATE_WRITE, which
// leaves the contents alone), the filler writes without faults, and the kernel's work
// of providing the pages runs beside the filler's waits for the disk.
//
// Threads: Start, Want and Stop are called by the one thread that owns the block; the
// mapping thread never reads or writes the block's bytes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class PageMapper {
 public:
  // How far the mapping runs ahead of what the filler said it will write, and the
  // piece mapped at a time.
  static constexpr int64_t kAhead = int64_t{64} << 20;
  static constexpr int64_t kStep = int64_t{8} << 20;

  PageMapper() = default;
  ~PageMapper() { Stop(); }
  PageMapper(const PageMapper&) = delete;
  PageMapper& operator=(const PageMapper&) = delete;

  // Starts the thread for the page-aligned block [base, base + size); nothing is mapped
  // before the first Want. A thread still running for another block is stopped first.
  void Start(unsigned char* base, int64_t size);
  // The filler will write the block up to upto bytes from its start: the pages up to
  // upto + kAhead are mapped (those before upto at once, in the filler's way or not).
  void Want(int64_t upto);
  // Ends the thread and waits for it; the block may be freed afterwards.
  void Stop();

 private:
  void Run();

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  unsigned char* base_ = nullptr;  // the block; constant while the thread runs
  int64_t size_ = 0;
  int64_t mapped_ = 0;  // bytes from base_ with their pages mapped; guarded
  int64_t wanted_ = 0;  // bytes from base_ to be mapped; guarded
  bool stop_ = false;   // guarded
};
