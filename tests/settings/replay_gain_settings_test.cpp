// The ReplayGain settings file (svreplaygain.txt): defaults, round trip, bad lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/replay_gain_settings.h"
#include "settings/replay_gain_fixture.h"
#include "support/log_lines.h"

namespace {

class ReplayGainSettingsTest : public ReplayGainTest {
 protected:
  // The temporary stream closes at the end of the statement, so the text is on disk before a test
  // loads it. Binary mode keeps the \r\n endings as written.
  void Write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
};

TEST_F(ReplayGainSettingsTest, MissingFileGivesTheDefaults) {
  EXPECT_EQ(path_, g_settingsdir + "/svreplaygain.txt");
  // All four fields differ from the defaults, so a load that left one untouched would show.
  ReplayGainSettings s{kReplayGainAuto, 3, false, true};
  EXPECT_EQ(LoadReplayGainSettings(path_, &s), 0);
  EXPECT_EQ(s, (ReplayGainSettings{kReplayGainOff, 0.0, true, false}));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(ReplayGainSettingsTest, EverySettingRoundTrips) {
  // Covers each of the four modes, and the preamp at -15 and 15, which must both be accepted.
  const ReplayGainSettings cases[] = {
      {kReplayGainOff, 0.0, true, false},
      {kReplayGainTrack, -15.0, false, true},
      {kReplayGainAlbum, 15.0, true, true},
      {kReplayGainAuto, -2.5, false, false},
  };
  for (const ReplayGainSettings& want : cases) {
    ASSERT_EQ(SaveReplayGainSettings(path_, want), 0);
    ReplayGainSettings got;
    ASSERT_EQ(LoadReplayGainSettings(path_, &got), 0);
    EXPECT_EQ(got, want) << want.mode << " " << want.preamp_db;
  }
  // Each save replaces the one before, so the file holds the last case, its preamp written with
  // two decimals.
  EXPECT_EQ(FileLines(path_), (std::vector<std::string>{"mode=auto", "preamp=-2.50",
                                                        "preventclipping=0", "fileoutput=0"}));
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(ReplayGainSettingsTest, BadLinesAreLoggedAndSkipped) {
  // Comment and blank lines count in the line numbers, which is why the first bad line is 3.
  Write(
      "# comment\r\n"
      "mode=album\r\n"
      "mode=loudest\n"      // 3
      "preamp=20\n"         // 4: out of range
      "preamp=+4.5\n"
      "preamp=4.5x\n"       // 6
      "preventclipping=0\n"
      "preventclipping=yes\n"  // 8
      "colour=blue\n"       // 9
      "no equals sign\n"    // 10
      "\n"
      "  fileoutput = 1  \n");
  ReplayGainSettings s;
  EXPECT_EQ(LoadReplayGainSettings(path_, &s), 0);
  // A bad line leaves the earlier value alone: the mode stays album after "loudest", and the
  // preamp stays 4.5 after "4.5x".
  EXPECT_EQ(s, (ReplayGainSettings{kReplayGainAlbum, 4.5, false, true}));
  for (int line : {3, 4, 6, 8, 9, 10})
    EXPECT_EQ(LogCount("LoadReplayGainSettings bad line " + std::to_string(line) + " '"), 1) << line;
  // Exactly six entries, so the comment, the blank line and the spaces around "fileoutput = 1"
  // raised no complaint.
  EXPECT_EQ(LogLines().size(), 6u);
}

}  // namespace
