// The effects commands: the pitch, tempo and speed keys with their steps, limits and
// title messages, the resets to the saved settings, the switches, what raises the
// effects' change flag, the value texts and the Effects window kept in step.
#include <gtest/gtest.h>

#include "commands_fixture.h"
#include "dsp/effects.h"
#include "engine/effects_settings.h"
#include "screen/ids.h"

namespace {

// Checks the effects commands by putting values in g_sets, pressing keys through KeyDispatch or
// calling the setters, and then comparing the settings with what the main and Effects windows
// show. The fixture gives its tests both windows, neutral pitch, tempo and speed, a matching
// g_savedsets and a lowered g_fxchanged. The table tests run their rows on the same globals, so
// each loop sets the state it depends on before it acts. The value texts are tested without the
// fixture, on column and value alone.
class EffectsKeysTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    headless::SetWindow(WINDOWMAIN, true);
    headless::SetWindow(WINDOWFX, true);
    g_sets.effectflags = 14;
    // The neutral positions: EffectValueText reads 24 as 0 semitones, 50 as 0.00 and 26 as 1.00,
    // with room to step both ways.
    g_sets.pitchsemitones = 24;
    g_sets.pitchfine = 50;
    g_sets.tempo = 26;
    g_sets.speed = 26;
    // Copied after the values are in place, so a reset brings back these same numbers unless a
    // test edits g_savedsets first.
    g_savedsets = g_sets;
    g_fxchanged = 0;
  }
  static std::string Title() { return headless::WindowTitle(WINDOWMAIN); }
};

// Each key has two rows, a step from the middle and a press at the limit. 48, 100 and 0 must hold,
// and the message must show even when the value cannot move.
TEST_F(EffectsKeysTest, ValueKeysStepWithinTheirRangesAndShowTheirMessage) {
  struct Case {
    int key;
    int column;
    int from, to;
    const char* message;
  } cases[] = {
      {'6', kColumnSemitones, 24, 25, "key : Pitch semitone up"},
      {'6', kColumnSemitones, 48, 48, "key : Pitch semitone up"},
      {'3', kColumnSemitones, 24, 23, "key : Pitch semitone down"},
      {'3', kColumnSemitones, 0, 0, "key : Pitch semitone down"},
      {'5', kColumnFine, 50, 51, "key : Pitch up"},
      {'5', kColumnFine, 100, 100, "key : Pitch up"},
      {'4', kColumnFine, 50, 49, "key : Pitch down"},
      {'4', kColumnFine, 0, 0, "key : Pitch down"},
      {'9', kColumnTempo, 26, 27, "key : Tempo up"},
      {'9', kColumnTempo, 100, 100, "key : Tempo up"},
      {'8', kColumnTempo, 26, 25, "key : Tempo down"},
      {'8', kColumnTempo, 0, 0, "key : Tempo down"},
      {'I', kColumnSpeed, 26, 27, "key : Speed up"},
      {'I', kColumnSpeed, 100, 100, "key : Speed up"},
      {'U', kColumnSpeed, 26, 25, "key : Speed down"},
      {'U', kColumnSpeed, 0, 0, "key : Speed down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << char(c.key) << " from " << c.from);
    SetEffectValue(c.column, c.from);
    EXPECT_EQ(KeyDispatch(c.key), 0);
    EXPECT_EQ(EffectSetting(c.column), c.to);
    EXPECT_EQ(Title(), c.message);
    // The window's slider and value text follow.
    EXPECT_EQ(headless::ControlValue(WINDOWFX, ID_FXSLIDERFIRST + c.column), c.to);
    EXPECT_EQ(headless::ControlText(WINDOWFX, ID_FXTEXTFIRST + c.column),
              EffectValueText(c.column, c.to));
  }
  EXPECT_FALSE(Logged("KeyNoAction"));
}

TEST_F(EffectsKeysTest, ResetKeysTakeTheSavedValues) {
  // These differ from the live settings and from the 1 put in every column below, so they can come
  // only from g_savedsets.
  g_savedsets.pitchsemitones = 30;
  g_savedsets.pitchfine = 60;
  g_savedsets.tempo = 40;
  g_savedsets.speed = 10;
  struct Case {
    int key;
    const char* message;
    std::vector<std::pair<int, int>> columns;  // column, value after the reset
  } cases[] = {
      {'7', "key : Pitch effect reset", {{kColumnSemitones, 30}, {kColumnFine, 60}}},
      {'0', "key : Tempo effect reset", {{kColumnTempo, 40}}},
      {'O', "key : Speed effect reset", {{kColumnSpeed, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    for (int column = 0; column < kEffectColumnCount; ++column) SetEffectValue(column, 1);
    EXPECT_EQ(KeyDispatch(c.key), 0);
    EXPECT_EQ(Title(), c.message);
    // Counts down for each column the reset names. The pitch key names two, so kEffectColumnCount
    // - 2 columns must still hold 1; a reset that touched a further column would leave too few
    // ones.
    int untouched = kEffectColumnCount;
    for (auto [column, value] : c.columns) {
      EXPECT_EQ(EffectSetting(column), value);
      EXPECT_EQ(headless::ControlValue(WINDOWFX, ID_FXSLIDERFIRST + column), value);
      --untouched;
    }
    int ones = 0;
    for (int column = 0; column < kEffectColumnCount; ++column) ones += EffectSetting(column) == 1;
    EXPECT_EQ(ones, untouched);
  }
}

TEST_F(EffectsKeysTest, SwitchKeysFlipTheirBitAndTheWindowsCheck) {
  struct Case {
    int key;
    int32_t bit;
    int checkid;
    const char* on;
    const char* off;
  } cases[] = {
      {'R', kFxPitch, ID_FXPITCH, "key : Pitch effect on", "key : Pitch effect off"},
      {'T', kFxTempo, ID_FXTEMPO, "key : Tempo effect on", "key : Tempo effect off"},
      {'Z', kFxSpeed, ID_FXSPEED, "key : Speed effect on", "key : Speed effect off"},
      {'F', kFxOn, ID_FXON, "key : Effects on", "key : Effects off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on);
    // Starting from no bits, equality with c.bit after the first press also shows that no other
    // bit changed. The second press must bring the flags back to 0.
    g_sets.effectflags = 0;
    EXPECT_EQ(KeyDispatch(c.key), 0);
    EXPECT_EQ(g_sets.effectflags, c.bit);
    EXPECT_EQ(Title(), c.on);
    EXPECT_EQ(headless::ControlValue(WINDOWFX, c.checkid), 1);
    EXPECT_EQ(KeyDispatch(c.key), 0);
    EXPECT_EQ(g_sets.effectflags, 0);
    EXPECT_EQ(Title(), c.off);
    EXPECT_EQ(headless::ControlValue(WINDOWFX, c.checkid), 0);
  }
  // "Effects" also shows in the main window's check and the menu.
  EXPECT_EQ(KeyDispatch('F'), 0);
  // The last row left the flags at 0, so the press above switches the effects on and both marks
  // must read 1.
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_EFFECTS), 1);
  EXPECT_EQ(headless::MenuChecked(MENU_EFFECTS), 1);
}

TEST_F(EffectsKeysTest, EffectsSwitchedOnBringsUpTheirWindow) {
  headless::SetWindow(WINDOWFX, false);
  g_sets.effectflags = kFxTempo;
  // Tempo moves 0.02 per step from 1.00 at 26, so 76 is 1.00 + 50 * 0.02 = 2.00, the text expected
  // below.
  g_sets.tempo = 76;
  EXPECT_EQ(KeyDispatch('F'), 0);
  ASSERT_TRUE(WindowExists(WINDOWFX));
  EXPECT_EQ(g_sets.effectswindow, 1);
  EXPECT_EQ(headless::MenuChecked(MENU_SHOWEFFECTS), 1);
  // Filled from the settings, key hints included.
  EXPECT_EQ(headless::ControlValue(WINDOWFX, ID_FXON), 1);
  EXPECT_EQ(headless::ControlValue(WINDOWFX, ID_FXTEMPO), 1);
  EXPECT_EQ(headless::ControlValue(WINDOWFX, ID_FXPITCH), 0);
  EXPECT_EQ(headless::ControlValue(WINDOWFX, ID_FXSLIDERFIRST + kColumnTempo), 76);
  EXPECT_EQ(headless::ControlText(WINDOWFX, ID_FXTEXTFIRST + kColumnTempo), "2.00");
  EXPECT_EQ(headless::ControlText(WINDOWFX, ID_FXTEXTFIRST + kColumnSemitones), "0");
  EXPECT_EQ(headless::ControlText(WINDOWFX, 6291), "'F'");
  EXPECT_EQ(headless::ControlText(WINDOWFX, 6297), "'7'");
  // Switched off, the window stays.
  EXPECT_EQ(KeyDispatch('F'), 0);
  EXPECT_TRUE(WindowExists(WINDOWFX));
}

// A step raises the flag only if the effects are on, the effect's own bit is set and the value
// really moves. Ticking a bit raises it only with the effects on, and switching the effects on
// only with an effect selected; switching them off leaves it down.
TEST_F(EffectsKeysTest, ChangeFlagRisesOnlyWhenThePlayingSongMustTakeTheChange) {
  struct Case {
    const char* what;
    int32_t flags;
    void (*change)();
    bool raised;
  } cases[] = {
      {"tempo, effects and tempo on", kFxOn | kFxTempo, [] { EffectValueStep(kColumnTempo, 1); }, true},
      {"tempo, effects off", kFxTempo, [] { EffectValueStep(kColumnTempo, 1); }, false},
      {"tempo, tempo not selected", kFxOn | kFxPitch, [] { EffectValueStep(kColumnTempo, 1); }, false},
      {"fine pitch, pitch on", kFxOn | kFxPitch, [] { EffectValueStep(kColumnFine, -1); }, true},
      {"semitones, pitch on", kFxOn | kFxPitch, [] { EffectValueStep(kColumnSemitones, 1); }, true},
      {"speed, speed on", kFxOn | kFxSpeed, [] { EffectValueStep(kColumnSpeed, 1); }, true},
      {"speed up at its limit", kFxOn | kFxSpeed,
       [] {
         // Getting to the limit can raise the flag by itself, so it is lowered again before the
         // step under test.
         SetEffectValue(kColumnSpeed, 100);
         g_fxchanged = 0;
         EffectValueStep(kColumnSpeed, 1);
       },
       false},
      {"pitch ticked, effects off", 0, [] { SetEffectBit(kFxPitch, 1); }, false},
      {"pitch ticked, effects on", kFxOn, [] { SetEffectBit(kFxPitch, 1); }, true},
      {"no AA filter, effects on", kFxOn, [] { SetEffectBit(kFxNoAaFilter, 1); }, true},
      {"low quality, effects off", kFxTempo, [] { SetEffectBit(kFxLowQualTempo, 1); }, false},
      {"effects on, pitch selected", kFxPitch, [] { SetEffectsOn(1); }, true},
      {"effects on, nothing selected", kFxNoAaFilter, [] { SetEffectsOn(1); }, false},
      {"effects off", kFxOn | kFxPitch, [] { SetEffectsOn(0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written directly, with the flag cleared after it, so only c.change can raise the flag. The
    // tempo carries over from row to row, but three steps from 26 end at 29, so the limit of 100
    // cannot be what keeps the flag down.
    g_sets.effectflags = c.flags;
    g_fxchanged = 0;
    c.change();
    EXPECT_EQ(g_fxchanged.load(), c.raised ? 1 : 0);
  }
}

// The rows fit value - 24 for semitones, (value - 50) / 50 for fine pitch and 1 + (value - 26) /
// 50 for tempo and speed. So fine 49 gives -1 / 50 = -0.02, and tempo 0 gives 1 - 26 / 50 = 0.48.
TEST(EffectValueTextTest, FormatsOfTheColumns) {
  struct Case {
    int column, value;
    const char* text;
  } cases[] = {
      {kColumnSemitones, 24, "0"},   {kColumnSemitones, 48, "24"},  {kColumnSemitones, 0, "-24"},
      {kColumnFine, 50, "0.00"},     {kColumnFine, 0, "-1.00"},     {kColumnFine, 100, "1.00"},
      {kColumnFine, 49, "-0.02"},    {kColumnTempo, 26, "1.00"},    {kColumnTempo, 0, "0.48"},
      {kColumnTempo, 100, "2.48"},   {kColumnTempo, 51, "1.50"},    {kColumnSpeed, 26, "1.00"},
      {kColumnSpeed, 0, "0.48"},     {kColumnSpeed, 100, "2.48"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EffectValueText(c.column, c.value), c.text) << c.column << " " << c.value;
}

}  // namespace
