// Songs that cannot be played, in a whole play session with the factory log limits:
// each is skipped, the log names a few and counts the rest, and the error-burst limit
// never stops the player because of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "songlist/list_file.h"

using namespace engine_test;

namespace {

class UnplayableSongs : public EngineTest {
 protected:
  // count files of a few bytes, each with one of the audio extensions in turn.
  std::vector<std::string> MakeBroken(int count) {
    static const char* const kExtensions[] = {".mp3", ".ogg", ".flac", ".aac",
                                              ".m4a", ".wav", ".aif",  ".mp2"};
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      paths.push_back(Home("broken" + std::to_string(i) + kExtensions[i % std::size(kExtensions)]));
      std::ofstream(paths.back(), std::ios::binary) << "junk" << i;
    }
    return paths;
  }

  // The factory log limits: 100 entries within 3 seconds, or 1000 in all, stop the player.
  static void FactoryLogLimits() {
    g_sets.logflags = 6;
    g_sets.logmaxtotal = 1000;
    g_sets.logburstcount = 100;
    g_sets.logburstseconds = 3;
  }
};

// 1000 broken files, then a good song: the good one plays; the log names the first few
// broken songs, one line each, and counts the rest.
TEST_F(UnplayableSongs, ManyBrokenFilesAreSkippedToTheGoodSong) {
  std::vector<std::string> list = MakeBroken(1000);
  std::vector<std::string> good = MakeSongs(1);
  list.push_back(good[0]);
  UseList(list);
  FactoryLogLimits();
  svLogClear();
  PlayCommand();
  Session s = Run({}, 200000);
  ASSERT_TRUE(s.finished);
  std::vector<uint8_t> stream = device_.stream();
  EXPECT_EQ(SongsInStream(stream.data(), stream.size()), std::vector<int>{0});
  const std::string log = LogText();
  EXPECT_EQ(Count(log, "Too many"), 0) << log;
  EXPECT_LE(Count(log, "\n"), 12) << log;
  EXPECT_EQ(Count(log, "broken"), kListedNotPlayable) << log;
  EXPECT_EQ(Count(log, "PlayLoop 995 more songs not playable, skipped"), 1) << log;
}

}  // namespace
