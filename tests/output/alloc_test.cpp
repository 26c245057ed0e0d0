// No allocation per block in steady state: operator new is counted on the play thread
// while songs stream through the whole output stage (mono conversion, channel mode,
// equalizer with its second pass, volume) into the device and into the file writers.
// Its own executable, because it replaces the global operator new.
#include <gtest/gtest.h>

#include "dsp/channel_mode.h"
#include "output/file_output.h"
#include "output/output.h"
#include "output/output_fixture.h"
#include "output/stream_allocations.h"

namespace {

class SteadyStateTest : public OutputTest {
 protected:
  // A mono song; the allocations after its first three blocks.
  long StreamSong() { return StreamSongCounted(dev_, 1, 240, false); }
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
    Stage().SetOutputFile(home_ / "steady");
    EXPECT_EQ(StreamSong(), 0);
  }
}

}  // namespace
