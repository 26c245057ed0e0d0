// No allocation on the play thread once a song has started with the effects on:
// operator new is counted from the song's first chunks through its last chunk and the
// drain at its end, into the device and into a WAV file. Its own executable, because it
// replaces the global operator new.
#include <gtest/gtest.h>

#include "dsp/effects.h"
#include "output/file_output.h"
#include "output/stream_allocations.h"

namespace {

class EffectsSteadyStateTest : public OutputTest {
 protected:
  // A stereo song; the allocations after its first three blocks, the drain at its end
  // included.
  long StreamSong() {
    g_fxchanged = 1;  // as the play loop does at the song's start
    return StreamSongCounted(dev_, 2, 400, true);
  }
};

TEST_F(EffectsSteadyStateTest, NoAllocationOnceASongHasStarted) {
  struct Case {
    const char* what;
    int32_t flags;
    int semitones, tempo, speed;
  } cases[] = {
      {"tempo x1.5", kFxOn | kFxTempo, 24, 51, 26},
      {"pitch +3", kFxOn | kFxPitch, 27, 26, 26},
      {"all three, quick, no AA filter", kFxOn | kFxEffectBits | kFxLowQualTempo | kFxNoAaFilter,
       20, 90, 60},
      {"tempo and speed x0.48", kFxOn | kFxTempo | kFxSpeed, 24, 0, 0},
  };
  for (const Case& c : cases) {
    for (int type : {0, kOutputWav}) {
      SCOPED_TRACE(testing::Message() << c.what << ", output " << type);
      g_sets.effectflags = c.flags;
      g_sets.pitchsemitones = c.semitones;
      g_sets.pitchfine = 50;
      g_sets.tempo = c.tempo;
      g_sets.speed = c.speed;
      g_sets.output = type;
      Stage().SetOutputFile(home_ / "steady");
      EXPECT_EQ(StreamSong(), 0);
    }
  }
}

}  // namespace
