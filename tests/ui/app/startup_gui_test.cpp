// The whole program's startup and shutdown on the real toolkit: a first start in an
// empty home folder shows its warning, opens the main window titled after the program,
// and closing that window ends the run cleanly with the registry slot given back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/app_paths.h"
#include "engine/startup.h"
#include "platform/instances.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "support/gui_harness.h"
#include "ui/access/wx_windows.h"

namespace fs = std::filesystem;

TEST(StartupGui, FirstStartShowsWindowAndClosingItShutsDown) {
  std::string templ = (fs::temp_directory_path() / "svstart-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  std::string oldhome = std::getenv("SONIVAR_HOME") ? std::getenv("SONIVAR_HOME") : "";
  setenv("SONIVAR_HOME", templ.c_str(), 1);

  char prog[] = "sonivar";
  char* argv[] = {prog, nullptr};
  g_argc = 1;
  g_argv = argv;
  gui::ScriptedDialogs dialogs;
  dialogs.Answer(SV_OK);
  ASSERT_EQ(OnInit_(), 1);

  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_TRUE(dialogs.Requests()[0].text.starts_with("No song list."));
  EXPECT_TRUE(dialogs.Requests()[0].caption.starts_with("Sonivar : "));
  for (const char* dir : {"svsettings", "svsonglists", "svfileout"})
    EXPECT_TRUE(fs::is_directory(fs::path(templ) / dir)) << dir;

  ASSERT_TRUE(WindowExists(WINDOWMAIN));
  EXPECT_TRUE(gui::PumpUntil([] { return WindowIsShown(WINDOWMAIN) == 1; }));
  EXPECT_TRUE(g_windows[WINDOWMAIN]->GetTitle().StartsWith("Sonivar"));
  // The window is made with the key hints of the bindings file on its labels.
  char label[64];
  MenuGetLabel(MENU_STOP, label, sizeof label);
  EXPECT_STREQ(label, "Stop 'v'");
  gui::SavePng(gui::Capture(g_windows[WINDOWMAIN]), "startup_main.png");

  // Closing the window runs the shutdown, which destroys the window.
  WindowClose(WINDOWMAIN);
  EXPECT_TRUE(gui::PumpUntil([] { return !WindowExists(WINDOWMAIN); }));
  EXPECT_TRUE(svShutdownDone());
  // The registry slot is free: registering again makes this process instance 1.
  EXPECT_EQ(InstanceInit(), 1);
  InstanceClearThis();

  svStartupResetForTest();
  if (oldhome.empty())
    unsetenv("SONIVAR_HOME");
  else
    setenv("SONIVAR_HOME", oldhome.c_str(), 1);
  std::error_code ec;
  fs::remove_all(templ, ec);
}
