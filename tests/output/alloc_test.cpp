// No allocation per block in steady state: operator new is counted on the play thread
// while songs stream through the whole output stage (mono conversion, channel mode,
// equalizer with its second pass, volume) into the device and into the file writers.
// Its own executable, because it replaces the global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "dsp/channel_mode.h"
#include "output/file_output.h"
#include "output/output.h"
#include "output/output_fixture.h"

namespace {
thread_local bool t_counting = false;
std::atomic<long> g_allocations{0};

void* Allocate(std::size_t n) {
  if (t_counting) g_allocations.fetch_add(1);
  return std::malloc(n ? n : 1);
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

class SteadyStateTest : public OutputTest {
 protected:
  // Streams a mono song in decoder-sized chunks on a play thread; returns the
  // allocations made after the first three blocks.
  long StreamSong() {
    NewSong(44100, 1);
    std::vector<uint8_t> chunk = Pattern(4608);
    std::atomic<bool> done{false};
    long counted = -1;
    std::thread play([&] {
      EXPECT_EQ(svOutputOpen(), 1);
      for (int n = 0; n < 240; ++n) {
        if (n == 20) {  // about three blocks in: every buffer has its size
          g_allocations = 0;
          t_counting = true;
        }
        svOutputWrite(chunk.data(), static_cast<int>(chunk.size()), &g_state);
      }
      t_counting = false;
      counted = g_allocations;
      svOutputFlush();
      done = true;
    });
    while (!done) {  // the device's own thread
      if (!dev_.CompleteOne()) std::this_thread::yield();
    }
    play.join();
    svOutputClose(0);
    return counted;
  }
};

TEST_F(SteadyStateTest, NoAllocationPerBlock) {
  g_sets.eqflags = 1 | 4 | 8;  // 31 bands with the second pass
  g_sets.monoflags = 3;        // L+R
  g_sets.invertright = 1;
  g_sets.volumeleft = g_sets.volumeright = 700;
  SetOutputMode();
  for (int type : {0, kOutputWav, kOutputAif, kOutputFlac}) {
    SCOPED_TRACE(type);
    g_sets.output = type;
    g_outputfilename = home_ / "steady";
    EXPECT_EQ(StreamSong(), 0);
  }
}

}  // namespace
