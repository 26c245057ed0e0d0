// What every play function does alike, one case per format: an output that does not
// open ends the song with the play function's own line, and a stop while a seek is
// pending leaves before the seek is carried out and clears the request.
#include <cstdint>
#include <ostream>
#include <string>

#include "play_thread_fixture.h"

namespace {

struct PlayFormat {
  const char* name;
  const char* song;        // a short song of the format
  const char* openfailed;  // the play function's line when the output does not open
  // A long song held at a full block pool while a seek waits (nullptr: the format's seek
  // requests are not kept), the seek's target, and the most bytes the device may have
  // received by the stop (0: not checked).
  const char* longsong;
  int32_t seekms;
  size_t maxbytes;
  bool mp3;  // the MP3 player's limiter off and its level at 1
};

void PrintTo(const PlayFormat& p, std::ostream* os) { *os << p.name; }

const PlayFormat kFormats[] = {
    {"aac", "sine_44100_2.aac", "svPlayAac svOutputOpen failed", nullptr, 0, 0, false},
    {"aif", "sine_s16_44100_1.wav", "svPlayAif svOutputOpen failed", "noise60_u8_8000_1.wav", 45000,
     480000u * 4 / 2, false},
    {"flac", "sine_s16_44100_2.flac", "svPlayFlac svOutputOpen failed", "sweep60_s16_8000_1.flac", 45000,
     480000u * 4 / 2, false},
    // The seek was not carried out: less than the 25 s up to its target.
    {"mp3", "sine_44100_2.mp3", "svPlayMp3 svOutputOpen failed", "sweep30_44100_2.mp3", 25000,
     44100u * 4 * 5, true},
    {"mp4", "sine_44100_2.m4a", "svPlayMp4 svOutputOpen failed", "sweep60_44100_1.m4a", 45000, 0, false},
    {"ogg", "sine_44100_2.ogg", "svPlayOgg svOutputOpen failed", "sweep60_8000_1.ogg", 45000,
     480000u * 4 / 2, false},
    {"wma", "sine_44100_2.wma", "svPlayWma wmamain svOutputOpen failed", nullptr, 0, 0, false},
};

class PlayFormatTest : public SessionSeekPlayTest, public testing::WithParamInterface<PlayFormat> {
 protected:
  void SetUp() override {
    SessionSeekPlayTest::SetUp();
    if (GetParam().mp3) {
      g_sets.limitermode = 0;  // no limiter, no level gain
      g_sets.limiterlevel = 32;
      g_state.level = 1.0;
    }
  }
};

TEST_P(PlayFormatTest, AnOutputThatDoesNotOpenEndsTheSong) {
  ExpectOutputOpenFailureEnds(Media(GetParam().song).path(), GetParam().openfailed);
}

TEST_P(PlayFormatTest, StopWithASeekPendingClearsTheRequest) {
  const PlayFormat& p = GetParam();
  if (p.longsong == nullptr) GTEST_SKIP() << p.name << " keeps no seek request";
  ExpectStopClearsPendingSeek(Media(p.longsong).path(), p.seekms, Slot);
  if (p.maxbytes != 0) {
    EXPECT_LT(dev_.stream().size(), p.maxbytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PlayFormatTest, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<PlayFormat>& info) { return std::string(info.param.name); });

}  // namespace
