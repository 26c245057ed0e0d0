// The sound channel: device reuse between songs, the channel gains, pause, and the
// play-out wait of the close.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "output/output.h"
#include "output/output_fixture.h"

namespace {

using namespace std::chrono_literals;

class SoundChannelTest : public OutputTest {};

TEST_F(SoundChannelTest, DeviceIsKeptForTheSameRateAndReopenedForAnother) {
  struct Step {
    int rate;
    int reopensetting;
    int opens;   // opens of the device so far
    int closes;  // closes so far
  };
  // Songs at 44100, 44100, 48000 with the device kept; then one more song with the
  // "close and re-open" setting on.
  const Step steps[] = {{44100, 0, 1, 0}, {44100, 0, 1, 0}, {48000, 0, 2, 1}, {48000, 1, 3, 2}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.rate);
    g_sets.outputs[0].flags = s.reopensetting;
    NewSong(s.rate);
    ASSERT_EQ(svOutputOpen(g_state), 1);
    EXPECT_EQ(dev_.opens(), s.opens);
    EXPECT_EQ(dev_.closes(), s.closes);
    EXPECT_EQ(dev_.rate(), s.rate);
    EXPECT_FALSE(dev_.paused()) << "a kept device runs again for the next song";
    svOutputClose(0);
  }
  // With the setting on, every close is real.
  EXPECT_EQ(dev_.closes(), 3);
  EXPECT_FALSE(svSndChannelIsOpen());
}

TEST_F(SoundChannelTest, ExitClosesTheKeptDeviceWithoutTouchingTheSetting) {
  ASSERT_EQ(svOutputOpen(g_state), 1);
  svOutputClose(1);
  EXPECT_TRUE(svSndChannelIsOpen());
  svSndChannelCloseAtExit();
  EXPECT_FALSE(svSndChannelIsOpen());
  EXPECT_EQ(dev_.closes(), 1);
  EXPECT_EQ(g_sets.outputs[0].flags, 0);
  EXPECT_EQ(svSndChannelEvent(), nullptr);
}

TEST_F(SoundChannelTest, GainsScaleInFixedPointAndUnityIsBitExact) {
  struct Case {
    int32_t gain;
    int16_t in;
    int16_t out;
  };
  const Case cases[] = {
      {32767, -32768, -32768}, {32767, 32767, 32767}, {32767, -1, -1},
      {16384, 1000, 500},      {16384, -1, -1},       {16384, -1001, -501},
      {16384, 32767, 16383},   {16384, -32768, -16384}, {0, 12345, 0},
      {0, -12345, 0},          {2686, 32767, 2685},   {2686, -32768, -2686},
  };
  dev_.autocomplete = true;
  ASSERT_EQ(svOutputOpen(g_state), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain << " sample " << c.in);
    // The other channel at unity stays untouched.
    svSetChannelGains(c.gain, 32767);
    int16_t* block = Pool().blocks[0].get();
    block[0] = c.in;
    block[1] = c.in;
    ASSERT_EQ(waveWrite(block, 4, 0), 0);
    EXPECT_EQ(block[0], c.out);
    EXPECT_EQ(block[1], c.in);
    svSetChannelGains(32767, c.gain);
    block[0] = c.in;
    block[1] = c.in;
    ASSERT_EQ(waveWrite(block, 4, 0), 0);
    EXPECT_EQ(block[0], c.in);
    EXPECT_EQ(block[1], c.out);
  }
}

TEST_F(SoundChannelTest, PauseTogglesOnlyWhatTheDeviceAgreesTo) {
  EXPECT_EQ(svSoundPause(1), 0) << "no device: nothing is paused";
  EXPECT_EQ(g_sndpaused, 0);
  ASSERT_EQ(svOutputOpen(g_state), 1);
  EXPECT_EQ(svSoundPause(0), 0);  // not paused: nothing to resume
  EXPECT_EQ(svSoundPause(1), 0);
  EXPECT_TRUE(dev_.paused());
  EXPECT_EQ(svSoundPause(1), 1);  // flag 1 toggles back
  EXPECT_FALSE(dev_.paused());
  dev_.failpause = 5;
  EXPECT_EQ(svSoundPause(1), 0);
  EXPECT_EQ(g_sndpaused, 0);
  EXPECT_TRUE(Logged("PauseSound device pause err=5"));
}

TEST_F(SoundChannelTest, CloseWithWaitPlaysTheQueueOut) {
  ASSERT_EQ(svOutputOpen(g_state), 1);
  std::vector<uint8_t> pcm = Pattern(size_t{kSndBlockBytes} * 3);
  svOutputWrite(g_state, pcm.data(), static_cast<int>(pcm.size()));
  svOutputFlush(g_state);
  ASSERT_EQ(dev_.queued(), 3);
  // The close waits as long as a block is queued, and returns once the last has played.
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    svOutputClose(1);
    closed = true;
  });
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(closed.load()) << i << " blocks played";
    ASSERT_TRUE(dev_.CompleteOne());
  }
  closer.join();
  EXPECT_EQ(dev_.played().size(), 3u);
  EXPECT_EQ(dev_.discarded(), 0);
}

// Pause during the play-out at a song's end: the wait goes on through the pause (which
// does not count against the deadline), and no queued block is thrown away.
TEST_F(SoundChannelTest, CloseWithWaitOutlastsAPause) {
  ASSERT_EQ(svOutputOpen(g_state), 1);
  std::vector<uint8_t> pcm = Pattern(size_t{kSndBlockBytes} * 3);
  svOutputWrite(g_state, pcm.data(), static_cast<int>(pcm.size()));
  svOutputFlush(g_state);
  ASSERT_EQ(dev_.queued(), 3);
  std::atomic<bool> closed{false};
  std::thread device([&] {
    dev_.CompleteOne();
    svSoundPause(1);
    // Longer than the deadline of two blocks (313 ms plus the 500 ms margin).
    std::this_thread::sleep_for(1000ms);
    EXPECT_FALSE(closed.load()) << "the play-out wait ended in the pause";
    svSoundPause(0);
    dev_.CompleteOne();
    dev_.CompleteOne();
  });
  svOutputClose(1);
  closed = true;
  device.join();
  EXPECT_EQ(dev_.played().size(), 3u);
  EXPECT_EQ(dev_.discarded(), 0);
  EXPECT_FALSE(Logged("svCloseSndChannel play-out"));
}

// A song that ended by itself leaves its sound queued (held): the next song at the same
// rate queues its first block right behind it, with no reset and no reopen between;
// at another rate the held end plays out first, then the device opens at the new rate.
TEST_F(SoundChannelTest, HeldSongEndIsFollowedAtOnceOrPlaysOutBeforeAnotherRate) {
  for (int nextrate : {44100, 48000}) {
    SCOPED_TRACE(nextrate);
    const size_t playedbefore = dev_.played().size();
    const int discardedbefore = dev_.discarded();
    NewSong(44100);
    ASSERT_EQ(svOutputOpen(g_state), 1);
    const int opensbefore = dev_.opens();
    std::vector<uint8_t> first = Pattern(size_t{kSndBlockBytes} * 2 + 400, 1);
    svOutputWrite(g_state, first.data(), static_cast<int>(first.size()));
    ASSERT_EQ(svOutputFlush(g_state), 0);
    svOutputHold();
    ASSERT_EQ(dev_.queued(), 3);
    std::atomic<bool> opened{false};
    // The device plays the held blocks only once the next song has opened its output
    // (same rate) or while the next open waits for them (another rate).
    std::thread device([&] {
      while (nextrate == 44100 && !opened.load()) std::this_thread::sleep_for(1ms);
      for (int i = 0; i < 3;) {
        if (dev_.CompleteOne()) ++i;
        std::this_thread::sleep_for(5ms);
      }
    });
    NewSong(nextrate);
    ASSERT_EQ(svOutputOpen(g_state), 1);
    opened = true;
    if (nextrate == 44100) {
      EXPECT_EQ(dev_.opens(), opensbefore) << "the device stays open";
    }
    std::vector<uint8_t> second = Pattern(size_t{kSndBlockBytes} + 40, 7);
    svOutputWrite(g_state, second.data(), static_cast<int>(second.size()));
    ASSERT_EQ(svOutputFlush(g_state), 0);
    device.join();
    while (dev_.CompleteOne()) {
    }
    svOutputClose(0);
    std::vector<FakeSoundDevice::Block> played = dev_.played();
    std::vector<uint8_t> got;
    for (size_t i = playedbefore; i < played.size(); ++i)
      got.insert(got.end(), played[i].bytes.begin(), played[i].bytes.end());
    std::vector<uint8_t> want = first;
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_TRUE(got == want) << got.size() << " bytes played, want " << want.size();
    EXPECT_EQ(dev_.discarded(), discardedbefore);
    EXPECT_EQ(dev_.opens(), opensbefore + (nextrate == 44100 ? 0 : 1));
    EXPECT_EQ(dev_.rate(), nextrate);
  }
}

// The wait ends on the Stop command, on the user's stop request, and at the latest after
// the queued duration plus a margin when the device has stopped reporting.
TEST_F(SoundChannelTest, CloseWithWaitIsCutShort) {
  enum How { kAbortFlag, kStopAll, kNothing };
  for (How how : {kAbortFlag, kStopAll, kNothing}) {
    SCOPED_TRACE(how);
    NewSong();
    ASSERT_EQ(svOutputOpen(g_state), 1);
    std::vector<uint8_t> pcm = Pattern(size_t{kSndBlockBytes} * 2);
    svOutputWrite(g_state, pcm.data(), static_cast<int>(pcm.size()));
    svOutputFlush(g_state);
    ASSERT_EQ(dev_.queued(), 2);
    // The play-out clears the abort flag when it begins, so the flag is raised again
    // until the close has returned, however late the wait begins.
    std::atomic<bool> closed{false};
    std::thread stopper([&] {
      if (how == kStopAll) g_stopall = 1;
      while (how == kAbortFlag && !closed) {
        g_sndabortwait = 1;
        std::this_thread::sleep_for(2ms);
      }
    });
    auto start = std::chrono::steady_clock::now();
    svOutputClose(1);
    auto took = std::chrono::steady_clock::now() - start;
    closed = true;
    stopper.join();
    EXPECT_EQ(dev_.queued(), 0) << "the rest is discarded";
    // Two blocks of 6912 frames at 44100 Hz last 313 ms; the margin is 500 ms. Only the
    // wait that ran out logs it, and it waited at least that long.
    const bool timedout = Logged("svCloseSndChannel play-out of 2 blocks not reported within 813 ms");
    EXPECT_EQ(timedout, how == kNothing);
    if (how == kNothing) {
      EXPECT_GE(took, 800ms);
    }
  }
}

}  // namespace
