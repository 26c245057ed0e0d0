// Factory settings, the default settings file and the window size commands.
#include "engine/key_commands.h"
#include "engine/settings_commands.h"
#include "settings/window_sizes.h"
#include "songlist/lists_fixture.h"

namespace {

class DefaultSettings : public ListsTest {
 protected:
  static std::string RecordBytes(const Settings& s) {
    return std::string(reinterpret_cast<const char*>(&s), sizeof s);
  }
};

TEST_F(DefaultSettings, FactoryPresets) {
  FactorySettings();
  struct Case {
    int preset;
    const char* name;
    int32_t preamp;
    std::vector<int32_t> bands;
  };
  const Case cases[] = {
      {0, "Rock", 4, {48, 48, 48, 46, 46, 44, 41, 37, 33, 29, 25, 23, 19, 15, 12, 13,
                      16, 18, 24, 27, 34, 37, 40, 44, 44, 44, 43, 43, 43, 43, 43}},
      {1, "Up", 0, {0,  2,  4,  6,  8,  10, 12, 14, 17, 19, 21, 23, 25, 27, 29, 32,
                    34, 36, 38, 40, 42, 44, 46, 49, 51, 53, 55, 57, 59, 61, 64}},
      {2, "Down", 0, {64, 61, 59, 57, 55, 53, 51, 49, 46, 44, 42, 40, 38, 36, 34, 32,
                      29, 27, 25, 23, 21, 19, 17, 14, 12, 10, 8,  6,  4,  2,  0}},
      {3, "Preset4", 0, std::vector<int32_t>(31, 32)},
      {15, "Preset16", 0, std::vector<int32_t>(31, 32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EqPreset& p = g_sets.eqpresets[c.preset];
    EXPECT_STREQ(p.name, c.name);
    EXPECT_EQ(p.preamp, c.preamp);
    EXPECT_EQ(std::vector<int32_t>(p.bands, p.bands + 31), c.bands);
  }
}

TEST_F(DefaultSettings, FactoryValues) {
  g_sets.outputs[1].param1 = 77;  // an unused slot keeps what it holds
  FactorySettings();
  EXPECT_EQ(g_sets.looplist, 1);
  EXPECT_EQ(g_sets.buffersize, 16);
  EXPECT_EQ(g_sets.buffermode, 0);
  EXPECT_EQ(g_sets.listflags, 169);
  EXPECT_EQ(g_sets.mainh[0], 336);
  EXPECT_EQ(g_sets.mainh[1], 124);
  EXPECT_STREQ(g_sets.version, "0.1.19");
  const int formats[4][2] = {{2, 3}, {3, 13}, {7, 7}, {8, 5}};
  for (const auto& [slot, format] : formats) {
    EXPECT_EQ(g_sets.outputs[slot].format, format);
    EXPECT_EQ(g_sets.outputs[slot].param1, 8);
    EXPECT_EQ(g_sets.outputs[slot].param4, 7);
    EXPECT_EQ(g_sets.outputs[slot].folder, g_fileoutdir);
  }
  EXPECT_EQ(g_sets.outputs[1].param1, 77);

  // The Audio CD list plays straight from the drive, song names in the title.
  SetCurrentList(g_cdalistpath);
  FactorySettings();
  EXPECT_EQ(g_sets.buffermode, 2);
  EXPECT_EQ(g_sets.repeatplayed, 1);
  EXPECT_EQ(g_sets.titlemode, 1);
  EXPECT_EQ(g_sets.limitermode, 0);
  EXPECT_EQ(g_sets.listflags, 165);
}

TEST_F(DefaultSettings, FactoryGeometryFitsASmallScreen) {
  headless::SetDisplaySize(640, 480);
  FactorySettings();
  EXPECT_EQ(g_sets.mainw[0], 312);
  EXPECT_EQ(g_sets.eqw[0], 320);      // 762 does not fit from x 1: half the screen
  EXPECT_EQ(g_sets.eqh[0], 336);      // 308 does not fit below y 378: the main height
  EXPECT_EQ(g_sets.listw[0], 160);    // 450 does not fit from x 313: a quarter
  EXPECT_EQ(g_sets.eqx[0], 1);

  headless::SetDisplaySize(300, 300);  // even the windows' corners are off the screen
  FactorySettings();
  EXPECT_EQ(g_sets.mainx[1], 0);
  EXPECT_EQ(g_sets.eqy[1], 20);
  EXPECT_EQ(g_sets.listx[1], 40);
  EXPECT_EQ(g_sets.mainw[1], 75);
}

TEST_F(DefaultSettings, DefaultFileIsReadOrReplacedByTheFactoryValues) {
  // Missing: the factory values, no file written.
  g_sets.buffersize = 3;
  ASSERT_EQ(LoadDefaultSettings(), 0);
  EXPECT_EQ(g_sets.buffersize, 16);
  EXPECT_FALSE(Exists(g_defaultsetspath));

  FactorySettings();
  g_sets.buffersize = 64;
  Settings mine = g_sets;
  Settings foreign = mine;
  std::memcpy(foreign.version, "0.1.18", 6);
  struct Case {
    const char* what;
    std::string content;
    int32_t buffersize;  // after the load
    const char* log;
  };
  const Case cases[] = {
      {"ours", RecordBytes(mine), 64, nullptr},
      {"longer, read from its end", "junk!" + RecordBytes(mine), 64, nullptr},
      {"another version", RecordBytes(foreign), 16,
       "LoadDefaultSettings unknown settings version, saving factory settings as defaults"},
      {"short", std::string("abc") + "0.1.19" + std::string(10, '\0'), 16,
       "LoadDefaultSettings error reading default settings, saving factory settings as defaults"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    svLogClear();
    Write(g_defaultsetspath, c.content);
    g_sets.buffersize = 3;
    ASSERT_EQ(LoadDefaultSettings(), 0);
    EXPECT_EQ(g_sets.buffersize, c.buffersize);
    if (c.log) {
      EXPECT_EQ(LogCount(c.log), 1);
      // Replaced by the factory values.
      EXPECT_EQ(Size(g_defaultsetspath), kSettingsRecordSize);
      EXPECT_STREQ(StoredRecord(g_defaultsetspath).version, "0.1.19");
      EXPECT_EQ(StoredRecord(g_defaultsetspath).buffersize, 16);
    } else {
      EXPECT_TRUE(LogLines().empty());
    }
  }
}

TEST_F(DefaultSettings, SaveAsDefaultAsksAndTakesTheOpenWindowsGeometry) {
  ShowMainWindow();
  headless::SetWindow(WINDOWEQ, true);
  WindowMove(WINDOWEQ, 50, 60);
  WindowSetSize(WINDOWEQ, 700, 300);

  headless::ScriptMessageAnswer(SV_NO);
  OnMenuSaveSettingsAsDefault();
  EXPECT_FALSE(Exists(g_defaultsetspath));
  auto questions = headless::CallsNamed("ShowMessage");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "Really save current settings as Default settings ?");
  EXPECT_EQ(headless::CallsNamed("ShowMessageCaption")[0].text, "Sonivar : NEW DEFAULT SETTINGS");

  headless::ScriptMessageAnswer(SV_YES);
  OnMenuSaveSettingsAsDefault();
  ASSERT_EQ(Size(g_defaultsetspath), kSettingsRecordSize);
  const Settings stored = StoredRecord(g_defaultsetspath);
  EXPECT_EQ(stored.eqx[0], 50);
  EXPECT_EQ(stored.eqw[0], 700);
  EXPECT_EQ(headless::WindowTitle(WINDOWMAIN), "Sonivar   Settings saved");

  // An interrupted write leaves the old default file whole.
  const std::string before = Read(g_defaultsetspath);
  g_sets.tempo = 12;
  ReplacingFileStopBeforeRenameForTest(true);
  EXPECT_EQ(SaveSettingsAsDefault(), 2);
  EXPECT_EQ(Read(g_defaultsetspath), before);
}

class WindowSizes : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    for (int w : {WINDOWMAIN, WINDOWLIST, WINDOWEQ}) headless::SetWindow(w, true);
  }
};

TEST_F(WindowSizes, AltSizesSwitchesTheMainWindowHeight) {
  OnMenuAltSizes(1);
  EXPECT_EQ(g_sets.altsizes, 1);
  EXPECT_EQ(headless::WindowRect(WINDOWMAIN).h, 124);
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_ALTSIZES), 1);
  OnMenuAltSizes(0);
  EXPECT_EQ(headless::WindowRect(WINDOWMAIN).h, 336);
  EXPECT_EQ(headless::WindowRect(WINDOWLIST).x, 313);

  // With Shift the other set's rectangles come along: nothing moves or changes size.
  g_sets.mainh[1] = 200;
  g_sets.listx[1] = 500;
  headless::SetShiftDown(true);
  OnMenuAltSizes(1);
  EXPECT_EQ(headless::WindowRect(WINDOWMAIN).h, 336);
  EXPECT_EQ(headless::WindowRect(WINDOWLIST).x, 313);
  EXPECT_EQ(g_sets.mainh[1], 336);
}

TEST_F(WindowSizes, SavedAndDefaultSizesComeOnlyFromAFileOfOurs) {
  // A default file with a narrow list window in set 1, saved with no child window open
  // (the save would take their rectangles).
  headless::SetWindow(WINDOWLIST, false);
  headless::SetWindow(WINDOWEQ, false);
  FactorySettings();
  g_sets.altsizes = 1;
  g_sets.listw[1] = 222;
  g_sets.listcolumns[1][0] = 999;  // column widths are not sizes
  ASSERT_EQ(SaveSettingsAsDefault(), 0);
  FactorySettings();
  headless::SetWindow(WINDOWLIST, true);

  OnMenuSavedSize();  // no list open: from the default file
  EXPECT_EQ(g_sets.altsizes, 1);
  EXPECT_EQ(g_sets.listw[1], 222);
  EXPECT_EQ(g_sets.listcolumns[1][0], 430);
  EXPECT_EQ(headless::WindowRect(WINDOWLIST).w, 222);

  // Another version's file changes nothing.
  Settings foreign = g_sets;
  foreign.listw[1] = 111;
  std::memcpy(foreign.version, "9.9.99", 6);
  Write(g_defaultsetspath, std::string(reinterpret_cast<const char*>(&foreign), sizeof foreign));
  OnMenuDefaultSize();
  EXPECT_EQ(g_sets.listw[1], 222);
  EXPECT_TRUE(LogHas("OnMenuDefaultSize unknown settings version in '" + g_defaultsetspath + "'"));

  std::filesystem::remove(g_defaultsetspath);
  OnMenuDefaultSize();
  EXPECT_TRUE(LogHas("OnMenuDefaultSize file does not exist '" + g_defaultsetspath + "'"));
  OnMenuSavedSize();  // neither file: the factory sizes
  EXPECT_EQ(g_sets.listw[1], 450);
}

// The key commands for Alt, Saved and Default Sizes ('X', 'V', 'W') never apply the Shift rule: their
// keys are capitals, typed with Shift held. Each makes the file's set the one in use at
// the file's rectangle, and the other set keeps its own.
TEST_F(WindowSizes, SizeKeysTypedWithShiftLeaveTheOtherSetAlone) {
  headless::SetWindow(WINDOWLIST, false);
  headless::SetWindow(WINDOWEQ, false);
  FactorySettings();
  g_sets.altsizes = 0;
  ASSERT_EQ(SaveSettingsAsDefault(), 0);  // set 0: 312 x 336, set 1: 312 x 124
  FactoryKeyBindings();
  g_sets.usekeyboard = 1;
  struct Case {
    int key;
    int32_t startset;  // the set in use when the key is typed
    int32_t set;       // the set in use afterwards
  };
  const Case cases[] = {{'V', 1, 0}, {'W', 1, 0}, {'X', 0, 1}, {'X', 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + " from set " +
                 std::to_string(c.startset));
    g_sets.altsizes = c.startset;
    g_sets.mainh[0] = 336;
    g_sets.mainh[1] = 124;
    headless::SetShiftDown(true);
    ASSERT_EQ(KeyDispatch(c.key), 0);
    headless::SetShiftDown(false);
    EXPECT_EQ(g_sets.altsizes, c.set);
    EXPECT_EQ(g_sets.mainh[0], 336);
    EXPECT_EQ(g_sets.mainh[1], 124);
    EXPECT_EQ(headless::WindowRect(WINDOWMAIN).h, c.set == 0 ? 336 : 124);
  }
}

TEST_F(WindowSizes, MovingTheMainWindowDragsTheOthersUnlessShiftIsHeld) {
  MainWindowMoved(11, 52, 312, 336);  // 10 right, 10 down
  EXPECT_EQ(g_sets.listx[0], 323);
  EXPECT_EQ(headless::WindowRect(WINDOWLIST).x, 323);
  EXPECT_EQ(headless::WindowRect(WINDOWEQ).y, 388);
  EXPECT_EQ(g_sets.effx[0], 323);  // a closed window's stored place moves too
  EXPECT_EQ(g_sets.fouty[0], 410);

  headless::SetShiftDown(true);
  MainWindowMoved(100, 52, 312, 336);
  EXPECT_EQ(g_sets.mainx[0], 100);
  EXPECT_EQ(g_sets.listx[0], 323);
}

}  // namespace
