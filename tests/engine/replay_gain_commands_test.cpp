// The ReplayGain commands: the menu items that change the settings file, and the gain
// the player gives a song from its tags and the settings.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "decoders/song_metadata_reader.h"
#include "engine/play_loop.h"
#include "engine/player_output.h"
#include "engine/replay_gain_commands.h"
#include "engine_fixture.h"
#include "output/output.h"
#include "output/output_stage.h"
#include "output/file_output.h"
#include "screen/ids.h"
#include "settings/replay_gain_settings.h"
#include "settings/replay_gain_fixture.h"
#include "support/headless_access.h"
#include "support/log_lines.h"

namespace {

using ReplayGainCommandsTest = ReplayGainTest;

TEST_F(ReplayGainCommandsTest, MenuCommandsTickOneModeAndWriteTheFile) {
  ShowMainWindow();
  SetReplayGainMode(kReplayGainAlbum);
  EXPECT_EQ(headless::MenuChecked(MENU_REPLAYGAIN_ALBUM), 1);
  for (int id : {MENU_REPLAYGAIN_OFF, MENU_REPLAYGAIN_TRACK, MENU_REPLAYGAIN_AUTO})
    EXPECT_EQ(headless::MenuChecked(id), 0) << id;
  SetPreventClipping(0);
  EXPECT_EQ(headless::MenuChecked(MENU_REPLAYGAIN_CLIP), 0);
  SetReplayGainMode(kReplayGainTrack);
  EXPECT_EQ(headless::MenuChecked(MENU_REPLAYGAIN_TRACK), 1);
  EXPECT_EQ(headless::MenuChecked(MENU_REPLAYGAIN_ALBUM), 0);
  ReplayGainSettings stored;
  ASSERT_EQ(LoadReplayGainSettings(path_, &stored), 0);
  EXPECT_EQ(stored, (ReplayGainSettings{kReplayGainTrack, 0.0, false, false}));
  // At the next start the file is read back.
  g_replaygain = ReplayGainSettings{};
  LoadReplayGain();
  EXPECT_EQ(g_replaygain, stored);
  SetReplayGainMode(17);  // no such mode: off
  EXPECT_EQ(g_replaygain.mode, kReplayGainOff);
  EXPECT_EQ(headless::MenuChecked(MENU_REPLAYGAIN_OFF), 1);
}

// The player's gain for a song: its tags under the settings, the file output rule, and
// Auto following the Random setting.
TEST_F(ReplayGainCommandsTest, PlayerSongGainFollowsTheSettings) {
  const std::string song = std::string(SV_MEDIA_DIR) + "/replaygain/rg.flac";
  const double track = 0.50003453, album = 0.70794578;
  const struct {
    const char* name;
    ReplayGainSettings settings;
    int output;
    int random;
    double want;
  } cases[] = {
      {"off", {kReplayGainOff, 0, true, false}, 0, 0, 1.0},
      {"track", {kReplayGainTrack, 0, true, false}, 0, 0, track},
      {"album", {kReplayGainAlbum, 0, true, false}, 0, 1, album},
      {"auto in order", {kReplayGainAuto, 0, true, false}, 0, 0, album},
      {"auto in random", {kReplayGainAuto, 0, true, false}, 0, 1, track},
      {"file output, not applied", {kReplayGainTrack, 0, true, false}, kOutputWav, 0, 1.0},
      {"file output, applied", {kReplayGainTrack, 0, true, true}, kOutputWav, 0, track},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_replaygain = c.settings;
    g_sets.output = c.output;
    g_sets.random = c.random;
    EXPECT_NEAR(PlayerSongGain(song.c_str(), {}), c.want, 1e-6);
  }
  g_replaygain = {kReplayGainTrack, 0, true, false};
  g_sets.output = 0;
  EXPECT_EQ(PlayerSongGain("D:/Track01.cda", {}), 1.0);
  EXPECT_EQ(PlayerSongGain((g_homedir + "/missing.flac").c_str(), {}), 1.0);
}

}  // namespace

namespace {

using PlayerReplayGain = engine_test::EngineTest;

// The player starts each song with the session's gain from its tags, read by the song's
// thread from the file or from the song memory, and OnInit_ reads the settings file.
TEST_F(PlayerReplayGain, LaunchPlayThreadSetsTheSessionsGain) {
  EXPECT_EQ(g_replaygain, ReplayGainSettings{});
  const std::string song = std::string(SV_MEDIA_DIR) + "/replaygain/rg.flac";
  const struct {
    int mode;
    int buffermode;
    double want;
  } cases[] = {
      {kReplayGainOff, kBufferDirect, 1.0},
      {kReplayGainTrack, kBufferDirect, std::pow(10.0, -6.02 / 20)},
      {kReplayGainAlbum, kBufferMemory, std::pow(10.0, -3.0 / 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    g_replaygain.mode = c.mode;
    g_sets.buffermode = c.buffermode;
    g_state.gain = -1;
    g_state.stop = 0;
    ASSERT_EQ(LaunchPlayThread(song.c_str()), 0);
    while ((g_state.stop.load() & kStopThreadEnded) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    svThreadJoin();
    // The play thread read the tags and set the gain; the settings were taken as the
    // song started.
    EXPECT_NEAR(g_state.gain, c.want, 1e-12);
    svOutputClose(0);
    g_state.thread = nullptr;
  }
  g_replaygain = ReplayGainSettings{};
}

// A song the player converts to a file gives the file its tags; its ReplayGain values only
// while the gain is not applied to the file already (a player would apply it twice).
TEST_F(PlayerReplayGain, ConvertedFileKeepsTheGainTagsUnlessTheGainWasApplied) {
  const std::string song = std::string(SV_MEDIA_DIR) + "/replaygain/rg.flac";
  const struct {
    bool applied;
    const char* trackgain;
    const char* albumgain;
  } cases[] = {{false, "-6.02 dB", "-3.00 dB"}, {true, "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.applied);
    g_replaygain = {kReplayGainTrack, 0, true, c.applied};
    g_sets.output = kOutputFlac;
    g_sets.buffermode = kBufferDirect;
    g_state.stop = 0;
    const std::string out = g_homedir + (c.applied ? "/applied.flac" : "/tagged.flac");
    PlayerOutput().SetOutputFile(out);
    ASSERT_EQ(LaunchPlayThread(song.c_str()), 0);
    while ((g_state.stop.load() & kStopThreadEnded) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    svThreadJoin();
    svOutputClose(0);
    g_state.thread = nullptr;
    const SongMetadata got = ReadSongMetadata(out.c_str());
    EXPECT_EQ(got.trackgain, c.trackgain);
    EXPECT_EQ(got.albumgain, c.albumgain);
  }
  g_sets.output = 0;
  g_replaygain = ReplayGainSettings{};
}

}  // namespace
