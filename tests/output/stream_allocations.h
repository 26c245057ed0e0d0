// A song streamed through the output stage on a play thread of its own while the test's
// thread plays the fake device's blocks, with the play thread's allocations counted.
// For the executables that compile support/allocation_counter.cpp.
#pragma once

#include <atomic>
#include <thread>

#include "output/output.h"
#include "output/output_fixture.h"
#include "support/allocation_counter.h"

// Streams chunks chunks of 4608 bytes of a song with the given channels; returns the
// allocations on the play thread from the 20th chunk on (about three blocks in: every
// buffer has its size), the flush at the song's end included when countflush is set.
inline long StreamSongCounted(FakeSoundDevice& dev, int channels, int chunks, bool countflush) {
  NewSong(44100, channels);
  std::vector<uint8_t> chunk = Pattern(4608);
  std::atomic<bool> done{false};
  long counted = -1;
  std::thread play([&] {
    EXPECT_EQ(svOutputOpen(g_state), 1);
    for (int n = 0; n < chunks; ++n) {
      if (n == 20) {
        g_allocations = 0;
        t_counting = true;
      }
      svOutputWrite(g_state, chunk.data(), static_cast<int>(chunk.size()));
    }
    if (!countflush) t_counting = false;
    svOutputFlush(g_state);
    t_counting = false;
    counted = g_allocations;
    done = true;
  });
  while (!done) {  // the device's own thread
    if (!dev.CompleteOne()) std::this_thread::yield();
  }
  play.join();
  svOutputClose(0);
  return counted;
}
