// The whole program started on the real toolkit in a fresh home folder: the startup
// with the given command-line items, the main window it shows, and a shutdown that
// stops a playing session first. Songs are 16-bit stereo WAV or AIFF files whose
// samples say which song and which frame they are.
#pragma once

#include <gtest/gtest.h>
#include <wx/menu.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/app_paths.h"
#include "core/player_state.h"
#include "engine/startup.h"
#include "engine/transport.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "support/gui_harness.h"
#include "ui/access/wx_windows.h"
#include "ui/app/main_frame.h"
#include "ui/app/player_app.h"

namespace app_test {

inline constexpr int kRate = 44100;

// A menu item of the main window chosen as the user chooses it: a check item's check
// flips, then its event.
inline void ChooseMenuItem(int id) {
  wxMenuBar* bar = LiveWindow(WINDOWMAIN)->GetMenuBar();
  wxMenu* menu = nullptr;
  wxMenuItem* item = bar->FindItem(id, &menu);
  ASSERT_NE(item, nullptr) << id;
  int checked = -1;
  if (item->IsCheckable()) {
    item->Check(!item->IsChecked());
    checked = item->IsChecked() ? 1 : 0;
  }
  menu->SendEvent(id, checked);
}

// The left sample of frame f of song id; the right one is its negation. Never 0.
inline int16_t SongSample(int id, int64_t f) {
  return static_cast<int16_t>(id * 1000 + f % 700 + 1);
}

inline void Put(std::string& out, uint32_t v, int bytes, bool bigendian = false) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>(v >> (8 * (bigendian ? bytes - 1 - i : i))));
}

inline void WriteWav(const std::string& path, int64_t frames, int id) {
  const uint32_t data = static_cast<uint32_t>(frames * 4);
  std::string out = "RIFF";
  Put(out, 36 + data, 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);
  Put(out, 1, 2);
  Put(out, 2, 2);
  Put(out, kRate, 4);
  Put(out, kRate * 4, 4);
  Put(out, 4, 2);
  Put(out, 16, 2);
  out += "data";
  Put(out, data, 4);
  for (int64_t f = 0; f < frames; ++f) {
    Put(out, static_cast<uint16_t>(SongSample(id, f)), 2);
    Put(out, static_cast<uint16_t>(-SongSample(id, f)), 2);
  }
  std::ofstream(path, std::ios::binary) << out;
}

inline void WriteAif(const std::string& path, int64_t frames, int id) {
  const uint32_t data = static_cast<uint32_t>(frames * 4);
  std::string out = "FORM";
  Put(out, 4 + 26 + 16 + data, 4, true);
  out += "AIFFCOMM";
  Put(out, 18, 4, true);
  Put(out, 2, 2, true);
  Put(out, static_cast<uint32_t>(frames), 4, true);
  Put(out, 16, 2, true);
  // 44100 as an 80-bit extended float.
  const unsigned char rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
  out.append(reinterpret_cast<const char*>(rate), sizeof rate);
  out += "SSND";
  Put(out, 8 + data, 4, true);
  Put(out, 0, 4, true);
  Put(out, 0, 4, true);
  for (int64_t f = 0; f < frames; ++f) {
    Put(out, static_cast<uint16_t>(SongSample(id, f)), 2, true);
    Put(out, static_cast<uint16_t>(-SongSample(id, f)), 2, true);
  }
  std::ofstream(path, std::ios::binary) << out;
}

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True once a session has run to its end and nothing is about to start another: no
// click or step of the player armed, the player stopped, no play thread. A session with
// file output can start and end between two looks of a pump, so tests wait for this
// (and for what the session left behind) instead of for the playing state.
inline bool PlayerIdle(MainFrame* frame) {
  return frame != nullptr && !frame->PlayClickTimer.IsRunning() &&
         !frame->PlayLoopTimer.IsRunning() && g_playstate == kPlayStopped &&
         g_playing.load() == 0 && g_state.thread == nullptr;
}

// A fresh home folder, made the program's for the object's lifetime.
class Home {
 public:
  Home() {
    std::string templ = (std::filesystem::temp_directory_path() / "svapp-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
    dir_ = templ;
    const char* old = std::getenv("SONIVAR_HOME");
    old_ = old != nullptr ? old : "";
    setenv("SONIVAR_HOME", dir_.c_str(), 1);
  }
  ~Home() {
    if (old_.empty())
      unsetenv("SONIVAR_HOME");
    else
      setenv("SONIVAR_HOME", old_.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_, old_;
};

// Runs the startup with items on the command line; the main window is up afterwards.
class StartedProgram {
 public:
  explicit StartedProgram(std::vector<std::string> items = {}) : items_(std::move(items)) {
    // Test machines have no sound card: SDL plays in real time into nothing, unless
    // the test chose a driver.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    static bool connected = false;
    if (!connected) {
      connected = true;
      PlayerApp::ConnectInputHandlers(wxTheApp);
    }
    args_.push_back(prog_);
    for (std::string& item : items_) args_.push_back(item.data());
    args_.push_back(nullptr);
    g_argc = static_cast<int>(args_.size()) - 1;
    g_argv = args_.data();
    // A first start without a list warns once; the script answers it. (With items on
    // the command line there is no warning, and no answer waits for a later dialog.)
    if (items_.empty()) dialogs_.Answer(SV_OK);
    ok_ = OnInit_() == 1;
    EXPECT_TRUE(ok_);
    EXPECT_TRUE(gui::PumpUntil([] { return WindowIsShown(WINDOWMAIN) == 1; }));
  }

  ~StartedProgram() {
    if (g_playing.load() != 0 || g_playstate != kPlayStopped) {
      OnButtonStop();
      gui::PumpUntil([] { return g_playstate == kPlayStopped; }, 10000);
    }
    svStartupResetForTest();
    gui::PumpFor(20);
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  bool ok() const { return ok_; }
  static MainFrame* Frame() { return dynamic_cast<MainFrame*>(LiveWindow(WINDOWMAIN)); }
  gui::ScriptedDialogs& dialogs() { return dialogs_; }

 private:
  std::vector<std::string> items_;
  char prog_[8] = "sonivar";
  std::vector<char*> args_;
  gui::ScriptedDialogs dialogs_;
  bool ok_ = false;
};

}  // namespace app_test
