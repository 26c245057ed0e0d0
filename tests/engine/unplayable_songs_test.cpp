// Songs that cannot be played, in a whole play session with the factory log limits:
// each is skipped, the log names a few and counts the rest, and the error-burst limit
// never stops the player because of them.
#include <gtest/gtest.h>

#include <algorithm>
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

// With Loop List, a list of which no song can be played stops once each has been tried,
// with a warning, instead of going round for ever.
TEST_F(UnplayableSongs, LoopListOfUnplayableSongsStops) {
  UseList(MakeBroken(3));
  FactoryLogLimits();
  g_sets.looplist = 1;
  svLogClear();
  PlayCommand();
  ASSERT_TRUE(Run().finished);
  EXPECT_EQ(NewWarnings(), std::vector<std::string>{"No song of the list could be played.\n\n"
                                                    "See the log for the songs skipped."});
  const std::string log = LogText();
  EXPECT_EQ(Count(log, "broken"), 3) << log;
  EXPECT_EQ(Count(log, "PlayLoop 3 songs in a row not playable, the player has stopped"), 1) << log;
  EXPECT_EQ(Count(log, "\n"), 4) << log;
}

// A fragmented M4A (moov without samples, fragments after it) plays through the player;
// one whose track is not AAC is skipped with one line, and the songs after it play.
TEST_F(UnplayableSongs, FragmentedM4aPlaysAndAnUnsupportedOneIsSkipped) {
  const std::string frag = std::string(SV_MEDIA_DIR) + "/frag_44100_2.m4a";
  std::vector<unsigned char> bytes = ReadFile(frag);
  const std::string entry = "mp4a";
  auto at = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end());
  ASSERT_NE(at, bytes.end());
  std::copy_n("alac", 4, at);  // the sample entry of a codec the player does not decode
  const std::string unsupported = Home("unsupported.m4a");
  std::ofstream(unsupported, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
  std::vector<std::string> good = MakeSongs(1);
  for (int mode : {kBufferMemory, kBufferDirect}) {
    SCOPED_TRACE(mode);
    UseList({unsupported, frag, good[0]}, "frag" + std::to_string(mode));
    FactoryLogLimits();
    g_sets.buffermode = mode;
    svLogClear();
    const std::size_t before = device_.stream().size();
    PlayCommand();
    ASSERT_TRUE(Run().finished);
    // The M4A's second of sound, then the WAV.
    std::vector<uint8_t> stream = device_.stream();
    ASSERT_GE(stream.size(), before + std::size_t{44100} * 4 + 4000 * 4);
    EXPECT_EQ(SongsInStream(stream.data() + stream.size() - 4000 * 4, 4000 * 4), std::vector<int>{0});
    const std::string log = LogText();
    EXPECT_EQ(Count(log, "\n"), 1) << log;
    EXPECT_EQ(Count(log, "Mp4OpenFile unable to find correct AAC sound track in MP4 file '" +
                             unsupported + "'"),
              1)
        << log;
  }
}

}  // namespace
