// Typed characters reach the commands through the application's key handler: only in
// the program's command windows, only with "Use Keyboard" on, and consumed only when a
// command used them.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <filesystem>

#include "app/app_fixture.h"
#include "platform/app_paths.h"
#include "engine/key_bindings.h"
#include "settings/settings_record.h"
#include "ui/app/player_app.h"

namespace {

// Sends one character event as the toolkit delivers it to window; true when the
// handler passed it on.
bool Type(wxWindow* window, int keycode, wxChar unicode) {
  return gui::TypeChar(window, keycode, unicode);
}

TEST(KeyEvents, CharactersInTheMainWindowRunCommands) {
  app_test::Home home;
  app_test::StartedProgram program;
  ASSERT_TRUE(program.ok());
  // The first start wrote the factory key-bindings file.
  EXPECT_TRUE(std::filesystem::is_regular_file(home.Path("svsettings/svkeybindings.txt")));
  wxWindow* main = LiveWindow(WINDOWMAIN);
  ASSERT_NE(main, nullptr);

  g_sets.usekeyboard = 1;
  const int random = g_sets.random;
  EXPECT_FALSE(Type(main, 's', 's'));
  EXPECT_EQ(g_sets.random, random == 0 ? 1 : 0);
  // A character no command uses, and an arrow without a List window, pass on.
  WindowClose(WINDOWLIST);
  ASSERT_TRUE(gui::PumpUntil([] { return !WindowExists(WINDOWLIST); }));
  EXPECT_TRUE(Type(main, '~', '~'));
  EXPECT_TRUE(Type(main, WXK_UP, WXK_NONE));

  g_sets.usekeyboard = 0;
  EXPECT_TRUE(Type(main, 's', 's'));
  EXPECT_EQ(g_sets.random, random == 0 ? 1 : 0);

  // A window that takes no commands keeps its characters.
  g_sets.usekeyboard = 1;
  auto* other = new wxFrame(nullptr, wxID_ANY, "other");
  EXPECT_TRUE(Type(other, 's', 's'));
  EXPECT_EQ(g_sets.random, random == 0 ? 1 : 0);
  other->Destroy();
  g_sets.random = random;
}

// A real keystroke on the main window reaches the command through the toolkit.
TEST(KeyEvents, TypedKeyTogglesRandom) {
  app_test::Home home;
  app_test::StartedProgram program;
  ASSERT_TRUE(program.ok());
  wxWindow* main = LiveWindow(WINDOWMAIN);
  ASSERT_NE(main, nullptr);
  g_sets.usekeyboard = 1;
  const int random = g_sets.random;
  wxUIActionSimulator keys;
  // No window manager: the keys go where the pointer is.
  const wxPoint inside = main->GetScreenRect().GetPosition() + wxPoint(5, 5);
  keys.MouseMove(inside);
  ASSERT_TRUE(gui::PumpUntil([&] { return wxGetMouseState().GetPosition() == inside; }));
  keys.Char('s');
  EXPECT_TRUE(gui::PumpUntil([&] { return g_sets.random != random; }));
  g_sets.random = random;
}

// While stopped no display tick runs: the "key : ..." notice of a typed command still
// leaves the title after about a second, and the title it replaced comes back.
TEST(KeyEvents, KeyNoticeLeavesTheTitleWhileStopped) {
  app_test::Home home;
  app_test::StartedProgram program;
  ASSERT_TRUE(program.ok());
  wxFrame* main = LiveWindow(WINDOWMAIN);
  ASSERT_NE(main, nullptr);
  g_sets.usekeyboard = 1;
  const int random = g_sets.random;
  const wxString before = main->GetTitle();
  EXPECT_FALSE(Type(main, 's', 's'));
  EXPECT_TRUE(main->GetTitle().StartsWith("key : Random"));
  EXPECT_TRUE(gui::PumpUntil([&] { return main->GetTitle() == before; }, 5000))
      << main->GetTitle();
  g_sets.random = random;
}

}  // namespace
