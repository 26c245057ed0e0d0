// The output stage against the fake sound device: how decoded chunks become blocks,
// the pool-full wait and its release, pause, stop and device failures.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "output/output.h"
#include "output/output_fixture.h"
#include "output/output_stage.h"

namespace {

using namespace std::chrono_literals;

// Waits until cond holds; the bound only keeps a fault from hanging the test.
template <typename Cond>
bool Eventually(Cond cond, std::chrono::milliseconds limit = 60000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class OutputStageTest : public OutputTest {};

TEST_F(OutputStageTest, LongChunkArrivingNearlyFullSpansThreeBlocksInOrder) {
  dev_.autocomplete = true;
  ASSERT_EQ(svOutputOpen(g_state), 1);
  std::vector<uint8_t> first = Pattern(kSndBlockBytes - 100, 1);
  std::vector<uint8_t> chunk = Pattern(55296, 20000);  // an effects stage's output
  ASSERT_EQ(Stage().FifoWrite(first.data(), static_cast<int>(first.size())), 0);
  ASSERT_EQ(Stage().FifoWrite(chunk.data(), static_cast<int>(chunk.size())), 0);
  // Three blocks have gone: the 100 free bytes of the first, then two full blocks' worth,
  // the rest waits in the fourth.
  ASSERT_EQ(dev_.played().size(), 2u);
  EXPECT_EQ(svFifoCount(FillBuffer()), chunk.size() - 100 - kSndBlockBytes);
  ASSERT_EQ(svOutputFlush(g_state), 0);
  std::vector<FakeSoundDevice::Block> blocks = dev_.played();
  ASSERT_EQ(blocks.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(blocks[i].index, i);
  std::vector<uint8_t> expected = first;
  expected.insert(expected.end(), chunk.begin(), chunk.end());
  EXPECT_EQ(dev_.stream(), expected);
}

TEST_F(OutputStageTest, MonoChunkFillsExactlyOneBlockWithEachSampleTwice) {
  dev_.autocomplete = true;
  NewSong(44100, 1);
  ASSERT_EQ(svOutputOpen(g_state), 1);
  std::vector<uint8_t> mono = Pattern(13824);
  ASSERT_EQ(svOutputWrite(g_state, mono.data(), static_cast<int>(mono.size())), 0);
  EXPECT_EQ(svFifoFree(FillBuffer()), 0u);  // full, handed over with the next bytes
  ASSERT_EQ(svOutputFlush(g_state), 0);
  std::vector<FakeSoundDevice::Block> blocks = dev_.played();
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].bytes.size(), static_cast<size_t>(kSndBlockBytes));
  for (size_t s = 0; s < mono.size(); s += 2) {
    for (int side = 0; side < 2; ++side) {
      ASSERT_EQ(blocks[0].bytes[2 * s + 2 * side], mono[s]) << s;
      ASSERT_EQ(blocks[0].bytes[2 * s + 2 * side + 1], mono[s + 1]) << s;
    }
  }
}

// A trailing half sample (mono) or partial frame (stereo) is dropped, so the next chunk
// starts on a frame boundary; the byte swap leaves a last odd byte alone.
TEST_F(OutputStageTest, OddByteCountsPassWholeFramesOnly) {
  struct Case {
    int channels;
    int len;
    int swap;
    size_t stored;  // bytes that reach the fill buffer
  };
  const Case cases[] = {{2, 1003, 0, 1000}, {2, 1003, 1, 1000}, {1, 1001, 0, 2000},
                        {1, 1001, 1, 2000}, {2, 3, 0, 0},       {1, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch, " << c.len << " bytes");
    NewSong(44100, c.channels);
    g_state.swapbytes = c.swap;
    ASSERT_EQ(svOutputOpen(g_state), 1);
    std::vector<uint8_t> in = Pattern(static_cast<size_t>(c.len));
    in.back() = 0xAB;
    std::vector<uint8_t> copy = in;
    svOutputWrite(g_state, in.data(), c.len);
    EXPECT_EQ(svFifoCount(FillBuffer()), c.stored);
    EXPECT_EQ(in.back(), 0xAB) << "the last odd byte is not swapped";
    if (c.swap && c.len >= 2) {
      EXPECT_EQ(in[0], copy[1]);
    }
    uint8_t frame[4] = {1, 2, 3, 4};
    svOutputWrite(g_state, frame, 4);
    EXPECT_EQ(svFifoCount(FillBuffer()) % 4, 0u);
    svOutputClose(0);
  }
}

TEST_F(OutputStageTest, SwapsTheCallersBufferEvenWhenStopped) {
  ASSERT_EQ(svOutputOpen(g_state), 1);
  g_state.swapbytes = 1;
  g_state.stop = kStopRequested;
  uint8_t pcm[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  svOutputWrite(g_state, pcm, 8);
  const uint8_t swapped[8] = {2, 1, 4, 3, 6, 5, 8, 7};
  EXPECT_EQ(0, std::memcmp(pcm, swapped, 8));
  EXPECT_EQ(svFifoCount(FillBuffer()), 0u);
}

TEST_F(OutputStageTest, LastBlockIsDeliveredWithItsTrueLength) {
  dev_.autocomplete = true;
  ASSERT_EQ(svOutputOpen(g_state), 1);
  // Leave stale bytes in the block so the zero fill behind the last bytes shows.
  std::memset(Pool().Bytes(0), 0x55, kSndBlockBytes);
  std::vector<uint8_t> pcm = Pattern(1000);
  svOutputWrite(g_state, pcm.data(), 1000);
  ASSERT_EQ(svOutputFlush(g_state), 0);
  std::vector<FakeSoundDevice::Block> blocks = dev_.played();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].bytes, pcm);
  EXPECT_EQ(Pool().frames[0], 250);
  for (int i = 1000; i < kSndBlockBytes; ++i) ASSERT_EQ(Pool().Bytes(0)[i], 0) << i;
}

// The play thread writes eight blocks: seven are queued and the eighth must wait for
// block 0. One completion releases it; a stop while it waits ends the write at the
// writer's next check, which the device's next completion brings.
TEST_F(OutputStageTest, PoolFullWaitsUntilACompletionAndStopEndsTheWait) {
  ASSERT_EQ(svOutputOpen(g_state), 1);
  std::vector<uint8_t> pcm = Pattern(size_t{kSndBlockBytes} * 10);
  std::atomic<bool> done{false};
  std::thread play([&] {
    svOutputWrite(g_state, pcm.data(), static_cast<int>(pcm.size()));
    done = true;
  });
  // The writer waits for block 0: nothing more is handed over while it is queued.
  ASSERT_TRUE(Eventually([&] { return dev_.queued() == 7 && g_sndwait.load() == 0; }));
  EXPECT_FALSE(done);
  EXPECT_EQ(dev_.queued(), 7) << "nothing is handed over while block 0 is queued";
  ASSERT_TRUE(dev_.CompleteOne());
  ASSERT_TRUE(Eventually([&] { return dev_.queued() == 7 && g_sndwait.load() == 1; }));
  EXPECT_EQ(Pool().pos, 0);  // block 7 went, block 0 fills and waits for block 1
  g_state.stop.fetch_or(kStopRequested);
  ASSERT_TRUE(dev_.CompleteOne());
  ASSERT_TRUE(Eventually([&] { return done.load(); }));
  play.join();
  EXPECT_EQ(dev_.played().size(), 2u);
  EXPECT_EQ(dev_.queued(), 6) << "block 0 was not handed over after the stop";
}

// A device that stops reporting (a stopped sound server) must not hold the play thread
// for ever: the wait is timed and a stop is seen after it.
TEST_F(OutputStageTest, StopIsSeenWhenTheDeviceStopsReporting) {
  ASSERT_EQ(svOutputOpen(g_state), 1);
  std::vector<uint8_t> pcm = Pattern(size_t{kSndBlockBytes} * 9);
  std::atomic<bool> done{false};
  std::thread play([&] {
    svOutputWrite(g_state, pcm.data(), static_cast<int>(pcm.size()));
    done = true;
  });
  ASSERT_TRUE(Eventually([&] { return g_sndwait.load() == 0; }));
  g_state.stop.fetch_or(kStopRequested);
  EXPECT_TRUE(Eventually([&] { return done.load(); }));
  play.join();
}

TEST_F(OutputStageTest, PauseAndResumeLoseAndRepeatNoBlock) {
  ASSERT_EQ(svOutputOpen(g_state), 1);
  std::vector<uint8_t> pcm = Pattern(size_t{kSndBlockBytes} * 30 + 4000);
  std::atomic<bool> done{false};
  std::thread play([&] {
    for (size_t off = 0; off < pcm.size(); off += 4096) {
      int n = static_cast<int>(std::min<size_t>(4096, pcm.size() - off));
      svOutputWrite(g_state, pcm.data() + off, n);
    }
    svOutputFlush(g_state);
    done = true;
  });
  // The device plays while the GUI thread pauses and resumes now and then.
  int rounds = 0;
  while (!done) {
    if (++rounds % 40 == 0) {
      EXPECT_EQ(svSoundPause(1), 0);
      ASSERT_TRUE(dev_.paused());
      EXPECT_FALSE(dev_.CompleteOne()) << "a paused device plays nothing";
      EXPECT_EQ(svSoundPause(0), 1);
    }
    dev_.CompleteOne();
    std::this_thread::sleep_for(1ms);
  }
  play.join();
  while (dev_.CompleteOne()) {
  }
  EXPECT_EQ(dev_.stream(), pcm);
}

// Paused, with the user's stop request set but the song's stop word still clear, the
// writer gives up instead of retrying the paused hand-over for ever.
TEST_F(OutputStageTest, PausedWriterGivesUpOnTheUsersStopRequest) {
  ASSERT_EQ(svOutputOpen(g_state), 1);
  ASSERT_EQ(svSoundPause(1), 0);
  std::vector<uint8_t> pcm = Pattern(size_t{kSndBlockBytes} * 2);
  std::atomic<int> result{-1};
  std::thread play([&] {
    result = Stage().FifoWrite(pcm.data(), static_cast<int>(pcm.size()));
  });
  // A block filled and being handed over: the writer is in the pause's wait.
  ASSERT_TRUE(Eventually([&] { return Stage().HandingOver() == 1; }));
  EXPECT_EQ(result, -1) << "the writer waits while paused";
  g_stopall = 1;
  EXPECT_TRUE(Eventually([&] { return result.load() != -1; }));
  play.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(dev_.queued(), 0);
  EXPECT_EQ(svOutputFlush(g_state), 1) << "after a stop the flush returns at once";
}

// A refused block is not left marked busy, so the close with play-out does not wait for
// a block that will never come back.
TEST_F(OutputStageTest, RefusedBlockStopsTheSongAndIsNotLeftBusy) {
  dev_.failsubmit = 7;
  ASSERT_EQ(svOutputOpen(g_state), 1);
  std::vector<uint8_t> pcm = Pattern(size_t{kSndBlockBytes} + 8);
  svOutputWrite(g_state, pcm.data(), static_cast<int>(pcm.size()));
  EXPECT_EQ(g_state.stop.load() & kStopOutputDone, kStopOutputDone);
  for (auto& busy : Pool().busy) EXPECT_EQ(busy.load(), 0);
  EXPECT_TRUE(Logged("waveWrite submit failed err=7"));
  // The end of the song hands nothing more to the device that refused.
  EXPECT_EQ(svOutputFlush(g_state), int(g_state.stop.load()));
  std::string log = Log();
  EXPECT_EQ(log.find("waveWrite"), log.rfind("waveWrite")) << log;
  // A block left busy would hold the play-out until its time runs out, which it logs.
  svOutputClose(1);
  EXPECT_EQ(Log().find("play-out"), std::string::npos) << Log();
}

TEST_F(OutputStageTest, DeviceThatCannotOpenFailsTheSongAndTheNextOpenWorks) {
  dev_.failopen = 3;
  EXPECT_EQ(svOutputOpen(g_state), -1);
  EXPECT_EQ(g_state.stop.load() & kStopOutputDone, kStopOutputDone);
  EXPECT_TRUE(Logged("svOpenSndChannel failed to open a sound channel"));
  EXPECT_EQ(svSndChannelEvent(), nullptr);
  svOutputClose(1);
  dev_.failopen = 0;
  NewSong();
  EXPECT_EQ(svOutputOpen(g_state), 1);
  EXPECT_NE(svSndChannelEvent(), nullptr);
}

// The device's refusal is kept with its reason for the owner, who takes it once; a file
// output and an open that works leave nothing to take.
TEST_F(OutputStageTest, DeviceRefusalIsKeptWithItsReasonUntilTaken) {
  std::string reason = "unchanged";
  dev_.failopen = 3;
  dev_.failtext = "no card";
  EXPECT_EQ(svOutputOpen(g_state), -1);
  svOutputClose(1);
  EXPECT_TRUE(svOutputDeviceTakeFailure(&reason));
  EXPECT_EQ(reason, "no card");
  EXPECT_FALSE(svOutputDeviceTakeFailure(&reason));
  dev_.failopen = 0;
  NewSong();
  EXPECT_EQ(svOutputOpen(g_state), 1);
  svOutputClose(0);
  EXPECT_FALSE(svOutputDeviceTakeFailure(&reason));
}

TEST_F(OutputStageTest, ChannelModeRunsOnEveryBlockBeforeTheDevice) {
  dev_.autocomplete = true;
  g_sets.monoflags = 1;  // left only
  SetOutputMode();
  ASSERT_EQ(svOutputOpen(g_state), 1);
  std::vector<uint8_t> pcm = Pattern(4000);
  svOutputWrite(g_state, pcm.data(), 4000);
  svOutputFlush(g_state);
  std::vector<uint8_t> out = dev_.stream();
  ASSERT_EQ(out.size(), 4000u);
  for (size_t f = 0; f < 4000; f += 4) {
    ASSERT_EQ(out[f + 2], pcm[f]);
    ASSERT_EQ(out[f + 3], pcm[f + 1]);
  }
}

}  // namespace
