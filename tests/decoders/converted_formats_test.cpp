// Raw AAC, M4A and WMA songs converted through file output: the WAV file written holds
// exactly the samples the sound device gets when the song plays.
#include <string>
#include <vector>

#include "output/file_output.h"
#include "play_thread_fixture.h"

namespace {

using ConvertedFormatsTest = PlayThreadTest;

TEST_F(ConvertedFormatsTest, AWavFileHoldsWhatThePlayerPlays) {
  for (const char* file : {"sine_44100_2.aac", "sine_44100_2.m4a", "sine_44100_2.wma"}) {
    for (int fromfile : {1, 0}) {
      SCOPED_TRACE(std::string(file) + (fromfile != 0 ? " from disk" : " from memory"));
      const std::string path = Media(file).path();
      memory_.reset();
      g_sets.output = 0;
      std::vector<uint8_t> played = PlayIntoNewDevice(path, fromfile);
      ASSERT_GT(played.size(), 100000u);
      g_sets.output = kOutputWav;
      PlayerOutput().SetOutputFile(home_ / (std::string(file) + ".wav"));
      Play(path, fromfile);
      g_sets.output = 0;
      std::vector<unsigned char> wav = ReadBytes(PlayerOutput().OutputFile());
      ASSERT_EQ(wav.size(), 44 + played.size());
      EXPECT_TRUE(std::equal(played.begin(), played.end(), wav.begin() + 44));
    }
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
  ExpectSlotsFree();
}

}  // namespace
