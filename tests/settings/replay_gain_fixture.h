// The ReplayGain tests' set-up: a fresh test home with the default ReplayGain settings
// in use, and the path of the settings file (not yet written).
#pragma once

#include <string>

#include "settings/replay_gain_settings.h"
#include "songlist/lists_fixture.h"

class ReplayGainTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    g_replaygain = ReplayGainSettings{};
    path_ = ReplayGainSettingsPath();
  }
  void TearDown() override {
    g_replaygain = ReplayGainSettings{};
    ListsTest::TearDown();
  }
  std::string path_;
};
