// The equalizer editing commands on the headless screen: what the Equalizer window
// shows after each, the preset chooser and name field, the key commands with their
// title messages, and the running filter taking each change at its next block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands_fixture.h"
#include "dsp/eq_editing.h"
#include "dsp/equalizer.h"
#include "engine/eq_commands.h"
#include "core/player_state.h"
#include "engine/transport_settings.h"
#include "engine/transport_windows.h"
#include "screen/ids.h"

namespace {

// Drives the equalizer editing commands directly or through their keys, then compares four places
// a change can reach: the preset in g_sets, the controls of the headless Equalizer window, the
// staged gains of the filter, and the log. The fixture sets up flat presets with one rising curve
// among them, and saves that state for the restore commands. Tests that look at the filter start
// it first and pass it a block, because a staged change stays pending until a block is processed.
// Recorded calls pile up until they are forgotten, so tests that count or order them clear them
// first.
constexpr int kOn = 1, k31 = 4;

// Presets are indexed from 0 but named from 1, so eqpresets[0] is "Preset1" and "Up" at index 1
// stands in place of "Preset2". The tests count on index 0 being current after SetUp.
class EqCommandsTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    headless::SetWindow(WINDOWMAIN, true);
    g_eqedit = EqEditState{};
    for (int k = 0; k < kEqPresetCount; ++k) {
      EqPreset& p = g_sets.eqpresets[k];
      for (int32_t& b : p.bands) b = kEqSlotFlat;
      std::snprintf(p.name, sizeof p.name, "Preset%d", k + 1);
    }
    // Preset 2 ("Up") rises from -16 to +16 dB, with a preamp.
    EqPreset& up = g_sets.eqpresets[1];
    // Integer division gives 0, 2, 4 and so on, reaching 32 at slot 15 and 64 at slot 30, so the
    // curve spans the whole slider range and nearly every slot differs from flat.
    for (int i = 0; i < kEqBandCount; ++i) up.bands[i] = 64 * i / 30;
    up.preamp = 3;
    std::snprintf(up.name, sizeof up.name, "Up");
    // EqReset and the C key bring a preset back from this saved copy, so it has to be taken after
    // the presets are filled in.
    g_savedsets = g_sets;
    g_state.samplerate = 44100;
  }
  void TearDown() override {
    g_eqedit = EqEditState{};
    CommandsTest::TearDown();
  }
  // Forgets the recorded calls and the controls; the main and Equalizer windows stay.
  static void ForgetCalls() {
    // The reset drops the windows too, so both are put back for the commands to find. Control
    // values read afterwards were written by what ran since, not left over from filling the
    // window.
    headless::Reset();
    headless::SetWindow(WINDOWMAIN, true);
    headless::SetWindow(WINDOWEQ, true);
  }
  // Marks the window as present and fills it without going through DoWindowEq, so the shown flag,
  // the menu check and the window's place are left out of it.
  static void OpenWindow() {
    headless::SetWindow(WINDOWEQ, true);
    FillEqWindow();
  }
  // The running filter in 31-band mode with the current preset, its staged values taken.
  static void Playing31() {
    g_sets.eqflags = kOn | k31;
    // Sets up the filter, has it take over the current preset, then runs a block so that nothing
    // is pending when the test makes its own change. A failed assertion here leaves only this
    // helper; the calling test goes on.
    EqSetup(31, 1, 0);
    ASSERT_EQ(EqDoParamChange(), 0);
    TakeBlock();
  }
  // One block through a running filter: it takes whatever was staged.
  static void TakeBlock() {
    // The run is static, so one filter state serves all calls. The block is 64 silent stereo
    // frames, and Process is given its size in bytes, 256.
    static EqRun run;
    int16_t block[2 * 64] = {};
    run.Process(block, sizeof block);
  }
  // The gain the filter gives a band at slider value v and preamp p (dB).
  static float Gain(int v, int preamp = 0) {
    // Slider steps are half decibels with 32 as 0 dB: v = 40 gives 40 / 2 - 16 = 4 dB, and a
    // preamp of 3 would make it 7. The decibels become a linear factor, which is then scaled and
    // offset to the form in which the filter stages its gains.
    return static_cast<float>(std::pow(10.0, (v / 2.0 - 16.0 + preamp) * 0.05) *
                                  static_cast<double>(0.19508755f) -
                              static_cast<double>(0.2f));
  }
  static int Slider(int slot) { return headless::ControlValue(WINDOWEQ, ID_EQSLIDERFIRST + slot); }
  static std::string Level(int slot) {
    return headless::ControlText(WINDOWEQ, ID_EQLEVELFIRST + slot);
  }
  static std::string Title() { return headless::WindowTitle(WINDOWMAIN); }
  // Collects each name appended to the chooser since the calls were last forgotten. One refill
  // adds 16 names, so the size also tells how often the chooser was rebuilt.
  static std::vector<std::string> ChooserNames() {
    std::vector<std::string> names;
    for (const headless::Call& c : headless::CallsNamed("PopupButtonAppend"))
      if (c.window == WINDOWEQ && c.id == ID_EQPRESET) names.push_back(c.text);
    return names;
  }
};

TEST_F(EqCommandsTest, ASliderMoveShowsItsLevelAndReachesTheFilterAtTheNextBlock) {
  Playing31();
  OpenWindow();
  g_sets.eqflags |= kEqFlagLink;
  ForgetCalls();
  SetEqBand(8, 40, 0);
  EXPECT_EQ(Level(8), "4.0");
  // The slider that reported the move is left alone; the linked slots follow.
  for (const headless::Call& c : headless::CallsNamed("SliderSetValue"))
    EXPECT_NE(c.id, ID_EQSLIDERFIRST + 8);
  // Slot 8 went from 32 to 40, a move of 8. The slots next to it take half of that, 32 + 4 = 36,
  // and those two away a quarter, 32 + 2 = 34.
  EXPECT_EQ((std::vector<int>{Slider(6), Slider(7), Slider(9), Slider(10)}),
            (std::vector<int>{34, 36, 36, 34}));
  EXPECT_EQ(Level(7), "2.0");
  EXPECT_FLOAT_EQ(EqStagedGainForTest(8), Gain(40));
  EXPECT_FLOAT_EQ(EqStagedGainForTest(7), Gain(36));
  EXPECT_TRUE(EqStagedPendingForTest());
  TakeBlock();
  EXPECT_FALSE(EqStagedPendingForTest());

  // The spins move the slider as well, and stop at the ends.
  EqBandStep(8, 1);
  EXPECT_EQ(Slider(8), 41);
  g_sets.eqpresets[0].bands[20] = 64;
  EqBandStep(20, 1);
  EXPECT_EQ(g_sets.eqpresets[0].bands[20], 64);
  g_sets.eqpresets[0].bands[20] = 0;
  EqBandStep(20, -1);
  EXPECT_EQ(g_sets.eqpresets[0].bands[20], 0);

  // With the equalizer off the preset changes and the filter is left as it is.
  TakeBlock();
  // The block just run took what the spins had staged, so a pending change after this point could
  // only come from the move made with the equalizer off. The staged gain still reads as slider 41,
  // the last value set while it was on.
  g_sets.eqflags &= ~kOn;
  SetEqBand(8, 10, 1);
  EXPECT_EQ(Slider(8), 10);
  EXPECT_EQ(Level(8), "-11.0");
  EXPECT_FALSE(EqStagedPendingForTest());
  EXPECT_FLOAT_EQ(EqStagedGainForTest(8), Gain(41));
}

TEST_F(EqCommandsTest, ButtonOperationsPaintTheirButtonDownAndShowTheCurve) {
  OpenWindow();
  struct Case {
    const char* what;
    void (*op)();
    int id;
    int slot0;  // slot 0 afterwards, from the "Up" curve (slot 0 = 0, slot 30 = 64)
  };
  // Slot 0 starts at 0, the bottom of the range, so Lower shows the clamp. ShiftLeft brings in
  // slot 1, which is 64 * 1 / 30 = 2, ShiftRight leaves 0 at the edge, and Invert gives 64 - 0 =
  // 64.
  const Case cases[] = {
      {"Lower", EqLower, ID_EQLOWER, 0},           {"Raise", EqRaise, ID_EQRAISE, 1},
      {"Mid", EqMid, ID_EQMID, 32},                {"ShiftLeft", EqShiftLeft, ID_EQSHIFTLEFT, 2},
      {"ShiftRight", EqShiftRight, ID_EQSHIFTRIGHT, 0}, {"Invert", EqInvert, ID_EQINVERT, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_sets.eqpreset = 1;
    // Each operation changes the preset in place, so the curve is rebuilt for every case;
    // otherwise the expected slot 0 would depend on the cases before it.
    for (int i = 0; i < kEqBandCount; ++i) g_sets.eqpresets[1].bands[i] = 64 * i / 30;
    g_eqedit = EqEditState{};
    ForgetCalls();
    c.op();
    const auto calls = headless::Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front().name, "PushButtonPaintDown");
    EXPECT_EQ(calls.front().id, c.id);
    EXPECT_EQ(calls.back().name, "PushButtonPaintUp");
    EXPECT_EQ(calls.back().id, c.id);
    EXPECT_EQ(g_sets.eqpresets[1].bands[0], c.slot0);
    EXPECT_EQ(Slider(0), c.slot0);
    EXPECT_EQ(Level(0), EqLevelText(c.slot0));
    // All 31 sliders are set once each, including those whose value did not change.
    EXPECT_EQ(headless::CallsNamed("SliderSetValue").size(), 31u);
  }
}

TEST_F(EqCommandsTest, CopyPasteAndResetShowThePreamp) {
  Playing31();
  OpenWindow();
  g_sets.eqpreset = 1;
  EqCopy();
  g_sets.eqpreset = 0;
  EqPaste();
  EXPECT_EQ(g_sets.eqpresets[0].preamp, 3);
  // Paste carries the bands and the preamp over, but the target preset keeps its own name.
  EXPECT_STREQ(g_sets.eqpresets[0].name, "Preset1");
  EXPECT_EQ(headless::ControlText(WINDOWEQ, ID_EQPREAMPTEXT), "3");
  EXPECT_EQ(Slider(30), 64);
  EXPECT_FLOAT_EQ(EqStagedGainForTest(30), Gain(64, 3));

  EqReset();  // preset 1 as last saved: flat, preamp 0
  EXPECT_EQ(headless::ControlText(WINDOWEQ, ID_EQPREAMPTEXT), "0");
  EXPECT_EQ(Slider(30), 32);
  EXPECT_FLOAT_EQ(EqStagedGainForTest(30), Gain(32));
}

TEST_F(EqCommandsTest, PreampSpinHeldToSixteenDbAndIntoTheFilter) {
  Playing31();
  OpenWindow();
  g_sets.eqpresets[0].preamp = 15;
  EqPreampStep(1);
  // The first step goes from 15 to 16 and the second is held there. With flat bands the filter
  // then gets 0 + 16 dB.
  EqPreampStep(1);
  EXPECT_EQ(g_sets.eqpresets[0].preamp, 16);
  EXPECT_EQ(headless::ControlText(WINDOWEQ, ID_EQPREAMPTEXT), "16");
  EXPECT_FLOAT_EQ(EqStagedGainForTest(0), Gain(32, 16));
}

TEST_F(EqCommandsTest, ChoosingAPresetKeepsTheNameTypedForThePresetLeft) {
  Playing31();
  OpenWindow();
  ForgetCalls();
  EditTextSetText(WINDOWEQ, ID_EQPRESETNAME, "Warm");  // typed, Enter not pressed
  // The name field still belongs to the preset being left, so its text must be stored in preset 0
  // before the field is overwritten with "Up". The changed name also makes the chooser refill.
  SelectEqPreset(1);
  EXPECT_STREQ(g_sets.eqpresets[0].name, "Warm");
  ASSERT_EQ(ChooserNames().size(), 16u);
  EXPECT_EQ(ChooserNames()[0], "Warm");
  EXPECT_EQ(ChooserNames()[1], "Up");
  EXPECT_EQ(g_sets.eqpreset, 1);
  EXPECT_EQ(headless::ControlValue(WINDOWEQ, ID_EQPRESET), 1);
  EXPECT_EQ(headless::ControlText(WINDOWEQ, ID_EQPRESETNAME), "Up");
  EXPECT_EQ(headless::ControlText(WINDOWEQ, ID_EQPREAMPTEXT), "3");
  for (int i = 0; i < kEqBandCount; ++i) EXPECT_EQ(Slider(i), 64 * i / 30) << i;
  EXPECT_FLOAT_EQ(EqStagedGainForTest(30), Gain(64, 3));

  // An emptied field names the preset left by its number; an unchanged name leaves the
  // chooser alone.
  ForgetCalls();
  EditTextSetText(WINDOWEQ, ID_EQPRESETNAME, "");
  SelectEqPreset(2);
  EXPECT_STREQ(g_sets.eqpresets[1].name, "Preset2");
  EXPECT_EQ(ChooserNames().size(), 16u);
  EditTextSetText(WINDOWEQ, ID_EQPRESETNAME, "Preset3");
  SelectEqPreset(3);
  // Still the 16 names from the refill before: "Preset3" is what preset index 2 was already
  // called, so leaving it appends nothing. A needless refill would make this 32.
  EXPECT_EQ(ChooserNames().size(), 16u);
}

TEST_F(EqCommandsTest, PresetIndexesOutsideTheSixteenAreRejected) {
  OpenWindow();
  g_sets.eqpresets[0].bands[0] = 7;
  const Settings before = g_sets;
  // -1 and 16 lie just outside the range and are logged. 0 is valid but already current, so
  // choosing it must also change nothing and touch no control.
  for (int index : {-1, 16, 0}) {
    SCOPED_TRACE(index);
    ForgetCalls();
    SelectEqPreset(index);
    EXPECT_TRUE(headless::Calls().empty());
    EXPECT_EQ(std::memcmp(&before, &g_sets, sizeof g_sets), 0);
  }
  EXPECT_TRUE(Logged("OnPopupEqPreset preset -1 < 0"));
  EXPECT_TRUE(Logged("OnPopupEqPreset preset 16 >= max 16"));
}

TEST_F(EqCommandsTest, RenameStoresWhatTheFieldHoldsAndShowsIt) {
  OpenWindow();
  g_sets.eqpreset = 2;
  // 33 bytes: 30 letters, a two-byte character and a z. The stored name ends after the letters,
  // with no stray first byte of the two-byte character. The z also ends the hex escape, which a
  // letter from a to f would extend.
  const std::string longname = std::string(30, 'a') + "\xC3\xA9z";
  EditTextSetText(WINDOWEQ, ID_EQPRESETNAME, longname.c_str());
  RenameEqPreset();
  EXPECT_EQ(EqPresetName(g_sets.eqpresets[2]), std::string(30, 'a'));
  EXPECT_EQ(headless::ControlText(WINDOWEQ, ID_EQPRESETNAME), std::string(30, 'a'));
  EXPECT_EQ(ChooserNames().back(), "Preset16");
  // Refilling the chooser must not lose its selection, so the renamed preset is still the chosen
  // one.
  EXPECT_EQ(headless::ControlValue(WINDOWEQ, ID_EQPRESET), 2);

  EditTextSetText(WINDOWEQ, ID_EQPRESETNAME, "");
  RenameEqPreset();
  EXPECT_STREQ(g_sets.eqpresets[2].name, "Preset3");
  EXPECT_EQ(headless::ControlText(WINDOWEQ, ID_EQPRESETNAME), "Preset3");
}

TEST_F(EqCommandsTest, KeyCommandsActAndShowTheirMessages) {
  g_sets.eqflags = kOn | k31;
  struct Case {
    int key;
    const char* title;
    int preset;   // current preset afterwards
    int32_t slot30;  // its slot 30 afterwards
  };
  // The order matters, as each key acts on what the one before left: H selects "Up", D turns its
  // slot 30 from 64 to 64 - 64 = 0, and C restores 64. The last key returns to preset index 0 with
  // "Up" as saved, so the second round starts from the same state.
  const Case cases[] = {
      {'H', "key : Eq Preset 2", 1, 64},
      {'D', "key : Eq invert", 1, 0},
      {'C', "key : Eq restore", 1, 64},  // "Up" as saved
      {'J', "key : Eq Preset 3", 2, 32},
      {'K', "key : Eq Preset 4", 3, 32},
      {'G', "key : Eq Preset 1", 0, 32},
  };
  // The round without the window comes first, because once opened it stays for the rest of the
  // test.
  for (bool window : {false, true}) {
    SCOPED_TRACE(window ? "with the window" : "without the window");
    if (window) OpenWindow();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.title);
      EXPECT_EQ(KeyDispatch(c.key), 0);
      EXPECT_EQ(Title(), c.title);
      EXPECT_EQ(g_sets.eqpreset, c.preset);
      EXPECT_EQ(g_sets.eqpresets[c.preset].bands[30], c.slot30);
      if (window) {
        EXPECT_EQ(Slider(30), c.slot30);
      }
    }
  }
  EXPECT_FALSE(Logged("KeyNoAction"));
}

TEST_F(EqCommandsTest, ShowingTheWindowFillsItAndItsSwitchesFollowTheSettings) {
  // Bit 2, the window's shown flag, starts clear so that DoWindowEq has to set it. The 31-band bit
  // is left out too, so one of the switches must show as off.
  g_sets.eqflags = kOn | 8 | kEqFlagLink;  // on, EqExtra, Link
  g_sets.eqpreset = 1;
  g_sets.eqx[0] = 5, g_sets.eqy[0] = 6, g_sets.eqw[0] = 762, g_sets.eqh[0] = 308;
  DoWindowEq(1);
  ASSERT_TRUE(WindowExists(WINDOWEQ));
  EXPECT_EQ(g_sets.eqflags & 2, 2);
  EXPECT_EQ(headless::MenuChecked(MENU_SHOWEQ), 1);
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_EQWINDOW), 1);
  EXPECT_EQ(headless::WindowRect(WINDOWEQ).x, 5);
  EXPECT_EQ(headless::WindowRect(WINDOWEQ).w, 762);
  const std::pair<int, int> checks[] = {{ID_EQWIN_ON, 1}, {ID_EQWIN_31BANDS, 0},
                                        {ID_EQWIN_EXTRA, 1}, {ID_EQZOOM, 0}, {ID_EQLINK, 1}};
  for (auto [id, on] : checks) EXPECT_EQ(headless::ControlValue(WINDOWEQ, id), on) << id;
  EXPECT_EQ(headless::ControlValue(WINDOWEQ, ID_EQPRESET), 1);
  EXPECT_EQ(ChooserNames().size(), 16u);
  EXPECT_EQ(headless::ControlText(WINDOWEQ, ID_EQPRESETNAME), "Up");
  EXPECT_EQ(headless::ControlText(WINDOWEQ, ID_EQPREAMPTEXT), "3");
  EXPECT_EQ(Slider(15), 32);
  EXPECT_EQ(Level(0), "-16.0");

  // The equalizer switches set the window's checks as they set the main window's.
  SetEqualizerOn(0);
  SetEq31Bands(1);
  SetEqExtraOn(0);
  EXPECT_EQ(headless::ControlValue(WINDOWEQ, ID_EQWIN_ON), 0);
  EXPECT_EQ(headless::ControlValue(WINDOWEQ, ID_EQWIN_31BANDS), 1);
  EXPECT_EQ(headless::ControlValue(WINDOWEQ, ID_EQWIN_EXTRA), 0);
  SetEqZoom(1);
  SetEqLink(0);
  // Masking with both bits checks two things at once: zoom has been set and link, on since the
  // start, has been cleared.
  EXPECT_EQ(g_sets.eqflags & (kEqFlagZoom | kEqFlagLink), kEqFlagZoom);
  EXPECT_EQ(headless::ControlValue(WINDOWEQ, ID_EQZOOM), 1);
  EXPECT_EQ(headless::ControlValue(WINDOWEQ, ID_EQLINK), 0);

  DoWindowEq(0);
  EXPECT_FALSE(WindowExists(WINDOWEQ));
  EXPECT_EQ(g_sets.eqflags & 2, 0);
  EXPECT_EQ(headless::MenuChecked(MENU_SHOWEQ), 0);
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_EQWINDOW), 0);
}

}  // namespace
