// A fresh home folder with the log and the key-bindings path in it, the headless
// screen, factory settings records with "Use Keyboard" on and the factory key table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/app_paths.h"
#include "engine/key_bindings.h"
#include "engine/key_commands.h"
#include "core/player_state.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "support/headless_access.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "support/temp_home.h"

// Gives each test a known starting state in process-wide globals, which would otherwise carry over
// from the test before. SetUp points the log and key-bindings paths into home_, and the helpers
// read the log back from there.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    MarkGuiThread();
    svLocksSetDir(home_.path());
    svLogSetPath(home_ / "svLog.txt");
    // An output stream creates no folders, so without this a write to g_keybindingspath would fail
    // silently.
    std::filesystem::create_directories(home_ / "svsettings");
    g_keybindingspath = home_ / "svsettings/svkeybindings.txt";
    g_sets = Settings{};
    g_sets.usekeyboard = 1;
    g_playing = 0;
    g_paused = 0;
    FactoryKeyBindings();
  }
  void TearDown() override {
    PlayIndexPromptClosed();
    // home_ is destroyed only after TearDown, so both paths are dropped while it still exists.
    svLogSetPath("");
    g_keybindingspath.clear();
  }

  // A file that can't be opened reads as an empty string.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces old content; the temporary stream closes before the return.
  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string Log() const { return ReadFile(home_ / "svLog.txt"); }
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

  TempHome home_;
};
