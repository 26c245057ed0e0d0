// The SDL2 device end to end: SDL's disk driver records the exact byte stream the
// device plays; a driver that does not exist makes the open fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "dsp/channel_mode.h"
#include "output/output.h"
#include "output/output_fixture.h"

namespace {

class SdlDeviceTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    svSoundDeviceUse(nullptr);  // the program's SDL2 device
  }
  void TearDown() override {
    OutputTest::TearDown();  // closes the device and SDL's audio for good
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

TEST_F(SdlDeviceTest, DiskDriverRecordsTheSongAsPlayedAtItsVolume) {
  std::string capture = home_ / "capture.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  g_sets.volumesplit = 1;
  g_sets.volumeright = 500;  // gain 2686 of 32767; the left stays bit-exact
  std::vector<uint8_t> pcm = Pattern(size_t{kSndBlockBytes} * 2 + 1000);
  ASSERT_EQ(svOutputOpen(g_state), 1);
  svOutputWrite(g_state, pcm.data(), static_cast<int>(pcm.size()));
  ASSERT_EQ(svOutputFlush(g_state), 0);
  svOutputClose(1);  // plays out in real time
  svSndChannelCloseAtExit();
  std::ifstream in(capture, std::ios::binary);
  std::vector<uint8_t> got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Silence before the first block, then the blocks, then silence again.
  size_t start = 0;
  while (start + 4 <= got.size() && got[start] == 0 && got[start + 1] == 0 && got[start + 2] == 0 &&
         got[start + 3] == 0)
    start += 4;
  ASSERT_GE(got.size(), start + pcm.size());
  for (size_t f = 0; f < pcm.size(); f += 4) {
    int16_t in[2], out[2];
    std::memcpy(in, &pcm[f], 4);
    std::memcpy(out, &got[start + f], 4);
    ASSERT_EQ(out[0], in[0]) << f;
    ASSERT_EQ(out[1], static_cast<int16_t>((in[1] * 2686) >> 15)) << f;
  }
  for (size_t b = start + pcm.size(); b < got.size(); ++b) ASSERT_EQ(got[b], 0) << b;
}

TEST_F(SdlDeviceTest, NoUsableDriverFailsTheOpen) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_EQ(svOutputOpen(g_state), -1);
  EXPECT_TRUE(Logged("SdlSoundDevice::Open SDL_InitSubSystem failed"));
  EXPECT_TRUE(Logged("svOpenSndChannel failed to open a sound channel"));
  EXPECT_EQ(g_state.stop.load() & kStopOutputDone, kStopOutputDone);
}

// The owner gets SDL's own words for the failure, the text the device logged.
TEST_F(SdlDeviceTest, FailedOpenKeepsSdlsReason) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_EQ(svOutputOpen(g_state), -1);
  std::string reason;
  ASSERT_TRUE(svOutputDeviceTakeFailure(&reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_TRUE(Logged("SdlSoundDevice::Open SDL_InitSubSystem failed: " + reason)) << Log();
}

}  // namespace
