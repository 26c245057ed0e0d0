// The main window's menu bar on the real toolkit: the tree as built, the Open Recent
// submenu and its refills, and the items reaching their commands, which keep menu,
// settings and main-window checks in agreement.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/menu.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/app_paths.h"
#include "engine/displays.h"
#include "platform/instances.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "settings/default_settings.h"
#include "settings/replay_gain_settings.h"
#include "songlist/recent_lists.h"
#include "ui/app/menu_bar.h"

namespace {

using app_test::Home;
using app_test::StartedProgram;

// One row of a menu as built: id (0 for a separator), label, kind: P plain, C check,
// S submenu, - separator.
struct Row {
  int id;
  const char* label;
  char kind;
};

std::string Describe(const Row& r) {
  return std::to_string(r.id) + " '" + r.label + "' " + r.kind;
}

std::vector<std::string> RowsOf(wxMenu* menu) {
  std::vector<std::string> out;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) {
      out.push_back(Describe({0, "", '-'}));
      continue;
    }
    const char kind = item->IsSubMenu() ? 'S' : item->IsCheckable() ? 'C' : 'P';
    std::string label = item->GetItemLabel().utf8_string();
    out.push_back(Describe({item->GetId(), label.c_str(), kind}));
    // Every item has an empty help string.
    EXPECT_TRUE(item->GetHelp().empty()) << label;
  }
  return out;
}

std::vector<std::string> Expect(std::initializer_list<Row> rows) {
  std::vector<std::string> out;
  for (const Row& r : rows) out.push_back(Describe(r));
  return out;
}

const Row kSep{0, "", '-'};

TEST(MenuBarTree, SixMenusAndTwoSubmenusInTheirOrder) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Sonivar menus");
  MenuBarMake(frame);
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), 6u);
  const char* titles[] = {"File", "Controls", "Settings", "Tools", "Show", "Help"};
  const std::vector<std::string> menus[] = {
      Expect({{2, "Open Song List...", 'P'}, {3, "Make Song List...", 'P'},
              {4, "Save Song List As...", 'P'}, kSep, {5, "Play Song Files...", 'P'}, kSep,
              {6, "Open Recent...", 'S'}, kSep, {17, "Quit", 'P'}}),
      Expect({{18, "Stop", 'P'}, {19, "Pause", 'C'}, {20, "Previous", 'P'}, {21, "Play", 'P'},
              {22, "Next", 'P'}, kSep, {23, "Play CD", 'P'}, {24, "Eject CD", 'P'}}),
      Expect({{25, "Save Settings", 'P'}, kSep, {26, "Saved Settings", 'P'},
              {27, "Default Settings", 'P'}, {28, "Factory Settings", 'P'}, kSep,
              {29, "Save Settings As Default", 'P'}, kSep, {35, "Equalizer", 'C'},
              {36, "Eq 31 Bands", 'C'}, {37, "EqExtra", 'C'}, {30, "Effects", 'C'},
              {31, "Random", 'C'}, {32, "Repeat Played", 'C'}, {33, "Loop Loaded", 'C'},
              {34, "Loop List", 'C'}, {38, "Mono", 'C'}, {39, "Invert Right", 'C'},
              {40, "Single Play", 'C'}, {41, "High Priority", 'C'}, {42, "Spindown", 'C'},
              {43, "Title Info...", 'S'}, {72, "ReplayGain", 'S'}, kSep, {47, "Auto Start", 'C'}, kSep,
              {48, "Error Logging", 'C'}, kSep, {49, "Set Virtual Disk...", 'P'}, kSep,
              {50, "Multiple Instances", 'C'}, kSep, {51, "Use Keyboard", 'C'},
              {52, "Use MouseWheel", 'C'}, kSep, {53, "Advanced Settings...", 'P'}}),
      Expect({{54, "Zero List", 'P'}, kSep, {55, "Spindown Now", 'P'}, kSep,
              {56, "Make Catalog", 'P'}, {57, "View Catalog", 'P'}, kSep,
              {71, "Scan Loudness", 'P'}, kSep, {58, "View Log", 'P'}, {59, "Clear Log", 'P'},
              kSep, {60, "Edit Key Bindings", 'P'}, {61, "Blank Key Bindings", 'P'}}),
      Expect({{62, "Lists", 'C'}, {63, "Equalizer", 'C'}, {64, "Effects", 'C'},
              {65, "File Output", 'C'}, kSep, {66, "Alt Sizes", 'C'}, {67, "Saved Sizes", 'P'},
              {68, "Default Sizes", 'P'}, {69, "Factory Sizes", 'P'}}),
      Expect({{70, "README", 'P'}, {1, "About Sonivar", 'P'}}),
  };
  for (int m = 0; m < 6; ++m) {
    SCOPED_TRACE(titles[m]);
    EXPECT_EQ(bar->GetMenuLabelText(m), titles[m]);
    EXPECT_EQ(RowsOf(bar->GetMenu(m)), menus[m]);
  }
  wxMenuItem* titleinfo = bar->FindItem(MENU_TITLEINFO);
  ASSERT_NE(titleinfo, nullptr);
  EXPECT_EQ(RowsOf(titleinfo->GetSubMenu()),
            Expect({{44, "List Name", 'C'}, {45, "Song Name", 'C'}, {46, "Numbers", 'C'}}));
  wxMenuItem* replaygain = bar->FindItem(MENU_REPLAYGAIN);
  ASSERT_NE(replaygain, nullptr);
  EXPECT_EQ(RowsOf(replaygain->GetSubMenu()),
            Expect({{73, "ReplayGain Off", 'C'}, {74, "ReplayGain Track", 'C'},
                    {75, "ReplayGain Album", 'C'}, {76, "ReplayGain Auto", 'C'}, kSep,
                    {77, "Prevent Clipping", 'C'}}));
  frame->Destroy();
  gui::PumpFor(20);
}

// The started program with factory settings and no list.
class MenuBar : public ::testing::Test {
 protected:
  Home home_;
  StartedProgram program_;

  static wxMenuBar* Bar() {
    wxFrame* main = LiveWindow(WINDOWMAIN);
    return main != nullptr ? main->GetMenuBar() : nullptr;
  }
  static wxMenu* Recent() { return Bar()->FindItem(MENU_OPENRECENT)->GetSubMenu(); }
  static std::vector<std::string> RecentLabels() {
    std::vector<std::string> out;
    int id = MENU_RECENT_FIRST;
    for (wxMenuItem* item : Recent()->GetMenuItems()) {
      EXPECT_EQ(item->GetId(), id++);
      out.push_back(item->GetItemLabelText().utf8_string());
    }
    return out;
  }
  // Chooses item id as the user does: a check item changes its state first, and the
  // toolkit's menu event goes to the main window.
  static void Choose(int id) { app_test::ChooseMenuItem(id); }
  std::string List(const std::string& name) {
    const std::string path = home_.Path(name);
    std::ofstream(path) << "";
    return path;
  }
};

TEST_F(MenuBar, SpindownItemsAreGreyFromTheStart) {
  ASSERT_NE(Bar(), nullptr);
  EXPECT_FALSE(Bar()->IsEnabled(MENU_SPINDOWN));
  EXPECT_FALSE(Bar()->IsEnabled(MENU_SPINDOWNNOW));
  EXPECT_TRUE(Bar()->IsEnabled(MENU_RANDOM));
}

TEST_F(MenuBar, OpenRecentShowsAtMostTenFileNamesAndOpensTheChosenOne) {
  ASSERT_NE(Bar(), nullptr);
  // Without the recent-lists file the submenu is empty.
  std::filesystem::remove(g_recentpath);
  RecentMenuRefresh();
  EXPECT_TRUE(RecentLabels().empty());
  // Twelve lists, one with '&' in its name: the first ten, by file name only, the '&'
  // shown as itself.
  std::string text;
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    names.push_back(i == 2 ? "Rock & Roll.svf" : "list" + std::to_string(i) + ".svf");
    text += List(names.back()) + "\n";
  }
  std::ofstream(g_recentpath) << text;
  RecentMenuRefresh();
  EXPECT_EQ(RecentLabels(), std::vector<std::string>(names.begin(), names.begin() + 10));
  EXPECT_EQ(Recent()->FindItem(MENU_RECENT_FIRST + 2)->GetItemLabel(), "Rock && Roll.svf");
  // Choosing an entry opens it; it then heads the submenu.
  Choose(MENU_RECENT_FIRST + 3);
  EXPECT_EQ(std::string(g_songlistpath), home_.Path("list3.svf"));
  EXPECT_EQ(RecentLabels().front(), "list3.svf");
  EXPECT_EQ(RecentLabels().size(), 10u);
  // A list put first from elsewhere refills the submenu too.
  UpdateRecent(List("new.svf").c_str());
  EXPECT_EQ(RecentLabels().front(), "new.svf");
  EXPECT_EQ(RecentLabels().size(), 10u);
}

// A check item of the Settings or Show menu: the setting it stands for and the main
// window's check that shows the same setting (0: none).
struct CheckRow {
  int menu;
  int id;
  std::function<bool()> setting;
  int checkid;
};

TEST_F(MenuBar, CheckItemsSetTheirSettingAndTheMainWindowCheck) {
  ASSERT_NE(Bar(), nullptr);
  const CheckRow rows[] = {
      {MENU_SETTINGS, MENU_RANDOM, [] { return g_sets.random != 0; }, ID_RANDOM},
      {MENU_SETTINGS, MENU_REPEATPLAYED, [] { return g_sets.repeatplayed != 0; }, ID_REPTPLAYED},
      {MENU_SETTINGS, MENU_LOOPLOADED, [] { return g_sets.looploaded != 0; }, ID_LOOPLOADED},
      {MENU_SETTINGS, MENU_LOOPLIST, [] { return g_sets.looplist != 0; }, ID_LOOPLIST},
      {MENU_SETTINGS, MENU_EQUALIZER, [] { return (g_sets.eqflags & 1) != 0; }, ID_EQUALIZER},
      {MENU_SETTINGS, MENU_EQ31BANDS, [] { return (g_sets.eqflags & 4) != 0; }, ID_EQ31BANDS},
      {MENU_SETTINGS, MENU_EQEXTRA, [] { return (g_sets.eqflags & 8) != 0; }, ID_EQEXTRA},
      {MENU_SETTINGS, MENU_EFFECTS, [] { return (g_sets.effectflags & 1) != 0; }, ID_EFFECTS},
      {MENU_SETTINGS, MENU_MONO, [] { return (g_sets.monoflags & 3) == 3; }, ID_MONOL},
      {MENU_SETTINGS, MENU_MONO, [] { return (g_sets.monoflags & 3) == 3; }, ID_MONOR},
      {MENU_SETTINGS, MENU_INVERTRIGHT, [] { return g_sets.invertright != 0; }, ID_INVERTRIGHT},
      {MENU_SETTINGS, MENU_SINGLEPLAY, [] { return g_sets.singleplay != 0; }, ID_SINGLEPLAY},
      {MENU_SETTINGS, MENU_HIGHPRIORITY, [] { return g_sets.highpriority != 0; }, ID_HIPRIORITY},
      {MENU_SETTINGS, MENU_AUTOSTART, [] { return g_sets.autostart != 0; }, 0},
      {MENU_SETTINGS, MENU_ERRORLOGGING, [] { return (g_sets.logflags & 1) == 0 && g_logoff == 0; }, 0},
      {MENU_SETTINGS, MENU_USEMOUSEWHEEL, [] { return g_sets.usemousewheel != 0; }, 0},
      {MENU_SETTINGS, MENU_USEKEYBOARD, [] { return g_sets.usekeyboard != 0; }, 0},
      {MENU_SHOW, MENU_ALTSIZES, [] { return g_sets.altsizes == 1; }, ID_ALTSIZES},
  };
  for (const CheckRow& r : rows) {
    SCOPED_TRACE(Bar()->FindItem(r.id)->GetItemLabelText().utf8_string());
    // The menu shows the setting as loaded; each choice flips both, and back.
    EXPECT_EQ(MenuIsChecked(r.menu, r.id) == 1, r.setting());
    for (int round = 0; round < 2; ++round) {
      const bool before = r.setting();
      Choose(r.id);
      EXPECT_EQ(r.setting(), !before);
      EXPECT_EQ(MenuIsChecked(r.menu, r.id) == 1, !before);
      if (r.checkid != 0) {
        EXPECT_EQ(CheckBoxGetValue(WINDOWMAIN, r.checkid) == 1, !before);
      }
    }
  }
}

TEST_F(MenuBar, UseKeyboardShowsOrDropsTheKeyHints) {
  ASSERT_NE(Bar(), nullptr);
  auto label = [] { return Bar()->FindItem(MENU_STOP)->GetItemLabelText().utf8_string(); };
  ASSERT_EQ(g_sets.usekeyboard, 1);
  Choose(MENU_USEKEYBOARD);
  EXPECT_EQ(label(), "Stop");
  Choose(MENU_USEKEYBOARD);
  EXPECT_EQ(label(), "Stop 'v'");
}

TEST_F(MenuBar, TitleInfoItemsChooseTheModeAndTickOnlyTheirOwn) {
  ASSERT_NE(Bar(), nullptr);
  struct Case {
    int id;
    int mode;
  };
  // Choosing the item already ticked keeps it ticked.
  const Case cases[] = {{MENU_TITLE_SONGNAME, 1}, {MENU_TITLE_NUMBERS, 2},
                        {MENU_TITLE_LISTNAME, 0}, {MENU_TITLE_LISTNAME, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Choose(c.id);
    EXPECT_EQ(g_sets.titlemode, c.mode);
    EXPECT_EQ(MenuIsChecked(MENU_SETTINGS, MENU_TITLE_LISTNAME), c.mode == 0);
    EXPECT_EQ(MenuIsChecked(MENU_SETTINGS, MENU_TITLE_SONGNAME), c.mode == 1);
    EXPECT_EQ(MenuIsChecked(MENU_SETTINGS, MENU_TITLE_NUMBERS), c.mode == 2);
    EXPECT_EQ(CheckBoxGetValue(WINDOWMAIN, ID_TITLEINFO), c.mode != 0);
  }
  // The title shows what the mode stands for while nothing plays.
  Choose(MENU_TITLE_NUMBERS);
  EXPECT_TRUE(LiveWindow(WINDOWMAIN)->GetTitle().EndsWith("(Numbers)"));
}

TEST_F(MenuBar, ReplayGainItemsChooseTheModeAndWriteTheirFile) {
  ASSERT_NE(Bar(), nullptr);
  const int ids[] = {MENU_REPLAYGAIN_OFF, MENU_REPLAYGAIN_TRACK, MENU_REPLAYGAIN_ALBUM,
                     MENU_REPLAYGAIN_AUTO};
  // The defaults: off, prevent clipping on.
  EXPECT_TRUE(MenuIsChecked(MENU_SETTINGS, MENU_REPLAYGAIN_OFF));
  EXPECT_TRUE(MenuIsChecked(MENU_SETTINGS, MENU_REPLAYGAIN_CLIP));
  // Choosing the item already ticked keeps it ticked.
  for (int mode : {kReplayGainAlbum, kReplayGainTrack, kReplayGainAuto, kReplayGainAuto,
                   kReplayGainOff}) {
    SCOPED_TRACE(mode);
    Choose(ids[mode]);
    EXPECT_EQ(g_replaygain.mode, mode);
    for (int m = 0; m < 4; ++m) EXPECT_EQ(MenuIsChecked(MENU_SETTINGS, ids[m]), m == mode) << m;
  }
  Choose(MENU_REPLAYGAIN_TRACK);
  Choose(MENU_REPLAYGAIN_CLIP);
  EXPECT_FALSE(g_replaygain.prevent_clipping);
  EXPECT_FALSE(MenuIsChecked(MENU_SETTINGS, MENU_REPLAYGAIN_CLIP));
  std::ifstream in(ReplayGainSettingsPath());
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file, "mode=track\npreamp=0.00\npreventclipping=0\nfileoutput=0\n");
}

TEST_F(MenuBar, ShowListsOpensAndClosesTheListWindow) {
  ASSERT_NE(Bar(), nullptr);
  // The factory settings remember the List window as open: the startup made it, and
  // the first choice closes it, which unticks the item and check 6017.
  ASSERT_EQ(MenuIsChecked(MENU_SHOW, MENU_SHOWLISTS), 1);
  ASSERT_TRUE(WindowExists(WINDOWLIST));
  for (int round = 0; round < 2; ++round) {
    Choose(MENU_SHOWLISTS);
    EXPECT_TRUE(gui::PumpUntil([] { return g_windows[WINDOWLIST] == nullptr; }));
    EXPECT_EQ(g_sets.listflags & 1, 0);
    EXPECT_EQ(MenuIsChecked(MENU_SHOW, MENU_SHOWLISTS), 0);
    EXPECT_EQ(CheckBoxGetValue(WINDOWMAIN, ID_LISTWINDOW), 0);
    // The next choice makes it again and remembers it as open.
    Choose(MENU_SHOWLISTS);
    EXPECT_EQ(g_sets.listflags & 1, 1);
    EXPECT_EQ(MenuIsChecked(MENU_SHOW, MENU_SHOWLISTS), 1);
    EXPECT_EQ(CheckBoxGetValue(WINDOWMAIN, ID_LISTWINDOW), 1);
    EXPECT_TRUE(gui::PumpUntil([] { return WindowIsShown(WINDOWLIST) == 1; }));
  }
  // Switching the effects on from the Settings menu also brings up their window.
  Choose(MENU_EFFECTS);
  EXPECT_TRUE(WindowExists(WINDOWFX));
  EXPECT_EQ(MenuIsChecked(MENU_SHOW, MENU_SHOWEFFECTS), 1);
}

TEST_F(MenuBar, MultipleInstancesChangesOnlyInInstanceOne) {
  ASSERT_NE(Bar(), nullptr);
  ASSERT_EQ(g_instance, 1);
  int32_t block[kInstanceBlockEntries] = {};
  for (int round = 0; round < 2; ++round) {
    const int32_t before = g_sets.multipleinstances;
    Choose(MENU_MULTIPLEINSTANCES);
    EXPECT_EQ(g_sets.multipleinstances, before != 0 ? 0 : 1);
    ASSERT_EQ(InstanceRead(block), 0);
    EXPECT_EQ(block[kInstanceMultipleEntry], g_sets.multipleinstances);
  }
  // Another instance neither ticks the item nor changes the setting.
  g_instance = 2;
  const int32_t before = g_sets.multipleinstances;
  Choose(MENU_MULTIPLEINSTANCES);
  g_instance = 1;
  EXPECT_EQ(MenuIsChecked(MENU_SETTINGS, MENU_MULTIPLEINSTANCES), 0);
  EXPECT_EQ(g_sets.multipleinstances, before);
}

TEST_F(MenuBar, PlainItemsReachTheirCommands) {
  ASSERT_NE(Bar(), nullptr);
  wxFrame* main = LiveWindow(WINDOWMAIN);
  // Each item, and what it leaves: a log line, the end of the title, a warning, or the
  // window it opens (-1: none).
  struct Case {
    int id;
    std::string logged, title, warned;
    int window = -1;
  };
  const std::string nolog = "No log file '" + svLogPath() + "'\n\nNo errors have been logged.";
  const Case cases[] = {
      {MENU_STOP, "", "  Stopped", ""},
      {MENU_ZEROLIST, "", "Zero - all 0 songs marked as unplayed", ""},
      {MENU_ABOUT, "", "", "", WINDOWABOUT},
      {MENU_ADVANCED, "", "", "", WINDOWADVANCED},
      // No README in the fresh home: the viewer says so.
      {MENU_README, "", "", "", WINDOWREADME},
      {MENU_CLEARLOG, "", "", ""},
      {MENU_VIEWLOG, "", "", nolog},
      {MENU_EDITKEYS, "", "", "", WINDOWKEYS},
      // Answered No: the bindings file stays.
      {MENU_BLANKKEYS, "", "", "The current key bindings will be overwritten\n\n'" +
                                   g_keybindingspath + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    gui::LogWatch log;
    const std::size_t asked = program_.dialogs().Requests().size();
    main->SetTitle("");
    Choose(c.id);
    if (!c.logged.empty()) {
      EXPECT_TRUE(log.Contains(c.logged));
    }
    if (!c.title.empty()) {
      EXPECT_TRUE(main->GetTitle().EndsWith(c.title)) << main->GetTitle();
    }
    if (!c.warned.empty()) {
      ASSERT_EQ(program_.dialogs().Requests().size(), asked + 1);
      EXPECT_EQ(program_.dialogs().Requests().back().text, c.warned);
    } else {
      EXPECT_EQ(program_.dialogs().Requests().size(), asked);
    }
    if (c.window >= 0) {
      ASSERT_NE(LiveWindow(c.window), nullptr);
      LiveWindow(c.window)->Close(false);
    }
    if (c.id == MENU_CLEARLOG) {
      EXPECT_FALSE(std::filesystem::exists(svLogPath()));
    }
  }
  // Show > File Output while the output is the sound device: a message saying what the
  // window is for and how to get it, and the item stays unticked.
  ASSERT_EQ(g_sets.output, 0);
  const std::size_t asked = program_.dialogs().Requests().size();
  Choose(MENU_SHOWFILEOUT);
  ASSERT_EQ(program_.dialogs().Requests().size(), asked + 1);
  EXPECT_EQ(program_.dialogs().Requests().back().text.rfind(
                "The File Output window applies to file output", 0),
            0u);
  EXPECT_EQ(program_.dialogs().Requests().back().caption, "Sonivar : File Output");
  EXPECT_EQ(MenuIsChecked(MENU_SHOW, MENU_SHOWFILEOUT), 0);
  for (int t = 1; t <= 4; ++t) EXPECT_FALSE(WindowExists(WindowOutOfType(t)));
  // Pause while nothing plays stays unticked.
  Choose(MENU_PAUSE);
  EXPECT_EQ(MenuIsChecked(MENU_CONTROLS, MENU_PAUSE), 0);
  // The engine's refresh reaches the items of this bar.
  g_sets.random = 1;
  RefreshAllControls();
  EXPECT_EQ(MenuIsChecked(MENU_SETTINGS, MENU_RANDOM), 1);
}

// The window as the screen shows it, menu bar included.
wxImage WholeWindow(wxWindow* window) {
  const wxRect rect = window->GetScreenRect();
  wxBitmap bitmap(rect.width, rect.height, 24);
  {
    wxMemoryDC memory(bitmap);
    wxScreenDC screen;
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  }
  return bitmap.ConvertToImage();
}

// The stored rectangles are the area below the menu bar: in both factory size sets the
// frame is taller than its stored height by the bar, the client area is the stored
// size, and reading the rectangle back gives the stored size again. The window ends
// cleanly in each set, and going back to the full set shows every control again.
TEST_F(MenuBar, StoredSizesAreTheAreaBelowTheBar) {
  wxFrame* main = LiveWindow(WINDOWMAIN);
  ASSERT_NE(main, nullptr);
  for (int set : {0, 1, 0}) {
    SCOPED_TRACE(set);
    Settings factory{};
    FactorySetGeometry(&factory, set);
    const wxSize stored(factory.mainw[set], factory.mainh[set]);
    WindowSetSize(WINDOWMAIN, stored.x, stored.y);
    EXPECT_TRUE(gui::PumpUntil([&] { return main->GetClientSize() == stored; }));
    gui::Settle();
    const int bar = main->GetMenuBar()->GetSize().y;
    EXPECT_GT(bar, 10);
    EXPECT_EQ(main->GetSize(), wxSize(stored.x, stored.y + bar));
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(WindowGetCoordinates(WINDOWMAIN, &x, &y, &w, &h), 0);
    EXPECT_EQ(wxSize(w, h), stored);
    // The window ends cleanly: the controls from the first row the client area cannot
    // hold whole downwards are hidden (the alternative set keeps the rows down to the
    // A-B checks), and the screen shows nothing below the last whole row but the
    // panel's background.
    wxWindow* panel = StartedProgram::Frame()->Panel();
    int end = 0;
    for (wxWindow* child : panel->GetChildren())
      if (child->IsShown()) end = std::max(end, child->GetRect().GetBottom() + 1);
    EXPECT_LE(end, stored.y);
    EXPECT_TRUE(wxWindow::FindWindowById(ID_MARKEND, main)->IsShown());
    EXPECT_EQ(wxWindow::FindWindowById(ID_TITLEINFO, main)->IsShown(), set == 0);
    EXPECT_EQ(wxWindow::FindWindowById(ID_VOLUMECAPTION, main)->IsShown(), set == 0);
    if (set == 1) {
      EXPECT_LT(end, stored.y);
      const wxImage shot = gui::Capture(panel);
      const wxColour background = panel->GetBackgroundColour();
      for (int row = end; row < stored.y; ++row)
        for (int col = 0; col < stored.x; ++col)
          ASSERT_EQ(gui::Pixel(shot, col, row).GetRGB(), background.GetRGB()) << col << "," << row;
    }
    EXPECT_FALSE(
        gui::SavePng(WholeWindow(main), "menu_bar_main_window_set" + std::to_string(set) + ".png")
            .empty());
  }
}

}  // namespace
