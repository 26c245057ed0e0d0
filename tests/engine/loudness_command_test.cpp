// Tools > Scan Loudness on a started program: the current list's song files scanned on
// the scan's thread, the progress and the end in the main window's title, the cache
// written only at a whole end; Stop, the menu item again and the shutdown cancel it;
// refused while a song plays.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/loudness_commands.h"
#include "engine_fixture.h"
#include "settings/loudness_cache.h"

namespace engine_test {
namespace {

class ScanLoudnessTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LoudnessCacheForget();
  }
  void TearDown() override {
    EngineTest::TearDown();
    LoudnessCacheForget();
  }

  // Runs what the scan's thread posts until the scan has ended; false after a minute.
  static bool WaitScanEnd() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (LoudnessScanRuns()) {
      if (std::chrono::steady_clock::now() > until) return false;
      headless::RunPosted();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // The scan's titles of the main window, from the first call of the screen on.
  static std::vector<std::string> Titles(std::size_t from = 0) {
    std::vector<std::string> out;
    const std::vector<headless::Call> calls = headless::Calls();
    for (std::size_t i = from; i < calls.size(); ++i) {
      const headless::Call& c = calls[i];
      if (c.name == "WindowSetTitle" && c.window == WINDOWMAIN &&
          c.text.rfind("Scan Loudness", 0) == 0)
        out.push_back(c.text);
    }
    return out;
  }
  static std::string CacheText() {
    std::vector<unsigned char> bytes = ReadFile(LoudnessCachePath());
    return {bytes.begin(), bytes.end()};
  }
};

// The song files of the list are scanned (comments, Audio CD tracks and missing files
// left out), each step shown; the cache then holds each song with the album figures;
// the songs are unchanged and the busy set is enabled again.
TEST_F(ScanLoudnessTest, ScansTheListAndWritesTheCache) {
  const std::vector<std::string> songs = MakeSongs(2, 44100);
  const std::vector<unsigned char> before = ReadFile(songs[0]);
  UseList({"# a comment", songs[0], "D:/Track01.cda", Home("missing.wav"), songs[1]});
  OnMenuScanLoudness();
  EXPECT_TRUE(LoudnessScanRuns());
  EXPECT_FALSE(headless::MenuItemEnabled(MENU_MAKECATALOG));
  EXPECT_TRUE(headless::MenuItemEnabled(MENU_SCANLOUDNESS));
  ASSERT_TRUE(WaitScanEnd());

  EXPECT_EQ(Titles(), (std::vector<std::string>{"Scan Loudness... 0/2", "Scan Loudness... 1/2",
                                                "Scan Loudness... 2/2", "Scan Loudness done"}));
  EXPECT_TRUE(headless::MenuItemEnabled(MENU_MAKECATALOG));
  LoudnessCacheForget();
  LoudnessEntry a, b;
  ASSERT_TRUE(CachedLoudness(songs[0].c_str(), &a));
  ASSERT_TRUE(CachedLoudness(songs[1].c_str(), &b));
  EXPECT_FALSE(CachedLoudness(Home("missing.wav").c_str(), &a));
  EXPECT_NE(a.trackgain, b.trackgain);  // the songs' samples differ in level
  EXPECT_EQ(a.albumgain, b.albumgain);
  EXPECT_EQ(a.albumpeak, b.albumpeak);
  EXPECT_EQ(a.albumpeak, std::max(a.trackpeak, b.trackpeak));
  EXPECT_EQ(ReadFile(songs[0]), before);
}

// Stop, the menu item again and the shutdown each end a scan of long songs early; the
// cache file that was there stays as it was.
TEST_F(ScanLoudnessTest, CancelledScansWriteNothing) {
  const std::vector<std::string> songs = MakeSongs(3, 44100 * 120);
  UseList(songs);
  const std::string cache = "# kept\n";
  std::ofstream(LoudnessCachePath(), std::ios::binary) << cache;
  const std::pair<const char*, std::function<void()>> cancellers[] = {
      {"Stop", [] { OnButtonStop(); }},
      {"the menu item", [] { OnMenuScanLoudness(); }},
      {"the shutdown", [] { EndLoudnessScan(); }},
  };
  for (const auto& [what, cancel] : cancellers) {
    SCOPED_TRACE(what);
    const std::size_t from = headless::Calls().size();
    OnMenuScanLoudness();
    ASSERT_TRUE(LoudnessScanRuns());
    cancel();
    ASSERT_TRUE(WaitScanEnd());
    headless::RunPosted();  // what the ended thread posted finds no scan
    EXPECT_EQ(CacheText(), cache);
    std::vector<std::string> titles = Titles(from);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), "Scan Loudness... 0/3");
    EXPECT_NE(titles.back(), "Scan Loudness done");
    EXPECT_LT(titles.size(), 4u);
  }
  g_stopall = 0;
}

// While a song plays the scan is refused, and a list without song files gives nothing
// to scan.
TEST_F(ScanLoudnessTest, RefusedWhilePlayingOrWithoutSongs) {
  const std::vector<std::string> songs = MakeSongs(1);
  UseList(songs);
  g_playing = 1;
  OnMenuScanLoudness();
  g_playing = 0;
  EXPECT_FALSE(LoudnessScanRuns());
  EXPECT_EQ(NewWarnings(), std::vector<std::string>{"Scan Loudness... Stop first"});

  UseList({"# nothing", Home("missing.wav")});
  OnMenuScanLoudness();
  EXPECT_FALSE(LoudnessScanRuns());
  EXPECT_EQ(Titles(), std::vector<std::string>{"Scan Loudness: no songs"});
  EXPECT_EQ(Count(LogText(), "OnMenuScanLoudness no playable songs in song list"), 1);
  EXPECT_FALSE(std::filesystem::exists(LoudnessCachePath()));
}

}  // namespace
}  // namespace engine_test
