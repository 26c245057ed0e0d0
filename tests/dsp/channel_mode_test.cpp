// Channel modes, separation, volume levels and the main-window texts that show them.
#include <gtest/gtest.h>

#include "dsp/channel_mode.h"
#include "output/output_fixture.h"
#include "output/sound_channel.h"
#include "screen/ids.h"

namespace {

// Fixture for tests that work on the global settings, the derived mix weights and output mode, and
// a simulated main window whose control states and calls can be read back.
class ChannelModeTest : public ::testing::Test {
 protected:
  // Every test writes to globals, so each starts from cleared window records and neutral settings,
  // with the main window open so that its texts and controls can be checked.
  void SetUp() override {
    headless::Reset();
    headless::SetWindow(WINDOWMAIN, true);
    NeutralSettings();
  }
  // Sets the boxes (monoflags), the separation and the pan, derives the mode and runs
  // one frame through ApplyOutputMode.
  std::pair<int, int> Frame(int monoflags, int invert, int width, int mix, int l, int r) {
    g_sets.monoflags = monoflags;
    g_sets.invertright = invert;
    g_sets.stereowidth = width;
    g_sets.monomix = mix;
    // The settings above are written directly, not through SetMixValue, so the float weights must
    // be derived here, or the frame would be mixed with those of the previous case.
    ComputeMixWeights();
    SetOutputMode();
    int16_t frame[2] = {int16_t(l), int16_t(r)};
    ApplyOutputMode(frame, 1);
    return {frame[0], frame[1]};
  }
};

// Each row gives the settings, one input frame and the exact output frame, so rounding, saturation
// and the order of the steps are all pinned down.
TEST_F(ChannelModeTest, EveryModeMixesTheChannelsAsDesigned) {
  struct Case {
    const char* what;
    int monoflags, invert, width, mix, l, r, outl, outr;
  };
  // Products are truncated to whole samples: width 0 turns 1001 and 2000 into 1500, not 1501. L+R
  // truncates each half before adding, so 1001 and 3001 give 500 + 1500 = 2000, not 2001. In the
  // row that inverts, narrows and swaps, 200 first becomes -200; width 50 weighs 0.75 to 0.25,
  // giving 700 left and 100 right, and the swap comes last.
  const Case cases[] = {
      {"stereo untouched", 0, 0, 100, 50, 1234, -4321, 1234, -4321},
      {"stereo full scale", 0, 0, 100, 50, -32768, 32767, -32768, 32767},
      {"reverse swaps", 8, 0, 100, 50, 1234, -4321, -4321, 1234},
      {"invert right", 0, 1, 100, 50, 1234, -4321, 1234, 4321},
      {"invert right saturates", 0, 1, 100, 50, 5, -32768, 5, 32767},
      {"width 0 is mono", 0, 0, 0, 50, 1001, 2000, 1500, 1500},
      {"width 0 of full scale", 0, 0, 0, 50, -32768, -32768, -32768, -32768},
      {"width 50", 0, 0, 50, 50, 1000, 0, 750, 250},
      {"invert, narrow, then swap", 8, 1, 50, 50, 1000, 200, 100, 700},
      {"L+R halves", 3, 0, 100, 50, 1001, 3001, 2000, 2000},
      {"L+R pan 0 is left", 3, 0, 100, 0, 1001, 3001, 1001, 1001},
      {"L+R pan 100 is right", 3, 0, 100, 100, 1001, 3001, 3001, 3001},
      {"L+R inverted right", 3, 1, 100, 50, 1000, 3000, 2000, -2000},
      {"L+R of -32768, inverted, saturates", 3, 1, 100, 50, -32768, -32768, -32768, 32767},
      {"L-R cancels the centre", 7, 0, 100, 50, 3000, 3000, 0, 0},
      {"L-R", 7, 0, 100, 50, 3000, 1000, 1000, 1000},
      {"L-R at full scale", 7, 0, 100, 50, 32767, -32768, 32767, 32767},
      {"L-R at full scale, pan 0", 7, 1, 100, 0, -32768, 32767, -32768, 32767},
      {"L-R inverted right", 7, 1, 100, 50, 3000, 1000, 1000, -1000},
      {"left only", 1, 0, 100, 50, 1234, -4321, 1234, 1234},
      {"left only inverted", 1, 1, 100, 50, 1234, -4321, 1234, -1234},
      {"left only inverts -32768", 1, 1, 100, 50, -32768, 0, -32768, 32767},
      {"right only", 2, 0, 100, 50, 1234, -4321, -4321, -4321},
      {"right only inverted", 2, 1, 100, 50, 1234, -4321, -4321, 4321},
  };
  for (const Case& c : cases) {
    auto [l, r] = Frame(c.monoflags, c.invert, c.width, c.mix, c.l, c.r);
    EXPECT_EQ(l, c.outl) << c.what;
    EXPECT_EQ(r, c.outr) << c.what;
  }
}

// Bits 1 and 2 pick left and right, and both together a mono mix. Bit 4 turns that mix into a
// difference and does nothing in stereo; bit 8 reverses stereo and does nothing in mono, as rows 4
// and 11 show.
TEST_F(ChannelModeTest, OutputModeSetsUpTheBoxesSliderAndTexts) {
  struct Case {
    int monoflags;
    int mode;
    const char* status;
    const char* third;  // the third box's label; "" hidden
    const char* caption;
    const char* bottom;
    const char* top;
    int slider;  // value shown; -1 slider disabled
    int menu;
  };
  // Two different values, so that the slider reveals which setting it was loaded from: 80 in
  // stereo, 30 in a mono mix.
  g_sets.monomix = 30;
  g_sets.stereowidth = 80;
  const Case cases[] = {
      {0, kModeStereo, "Output Stereo", "rev", "Sep", "m", "s", 80, 0},
      {8, kModeStereo | kModeReverse, "Output Stereo", "rev", "Sep", "m", "s", 80, 0},
      {4, kModeStereo, "Output Stereo", "rev", "Sep", "m", "s", 80, 0},
      {3, kModeMonoMix, "Output Mono", "L+R", "Pan", "L", "R", 30, 1},
      {7, kModeMonoDiff, "Output Mono", "L-R", "Pan", "L", "R", 30, 1},
      {11, kModeMonoMix, "Output Mono", "L+R", "Pan", "L", "R", 30, 1},
      {1, kModeLeft, "Output Mono", "", "", "", "", -1, 1},
      {2, kModeRight, "Output Mono", "", "", "", "", -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monoflags);
    g_sets.monoflags = c.monoflags;
    SetOutputMode();
    EXPECT_EQ(g_outmode, c.mode);
    EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_OUTPUTMODETEXT), c.status);
    EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_MONO3), c.third);
    // An empty label means the box must be hidden. The count of exactly one relies on the recorded
    // calls being cleared at the end of each row.
    EXPECT_EQ(headless::CallsNamed(*c.third ? "CheckBoxShow" : "CheckBoxHide").size(), 1u);
    EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_MIXCAPTION), c.caption);
    EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_MIXBOTTOM), c.bottom);
    EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_MIXTOP), c.top);
    EXPECT_EQ(headless::ControlEnabled(WINDOWMAIN, ID_MIX), c.slider >= 0);
    if (c.slider >= 0) {
      EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_MIX), c.slider);
      // The third box stands for bit 4 in a mono mix and bit 8 in stereo. For 11 the bit tested is
      // 4, so the box is unchecked although bit 8 is set. Bit 1 is enough to tell the two apart
      // because the single-channel rows have no slider and don't get here.
      int third = c.monoflags & (c.monoflags & 1 ? 4 : 8) ? 1 : 0;
      EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_MONO3), third);
    }
    // Only the last menu call counts, since it leaves the final check mark.
    std::vector<headless::Call> menu = headless::CallsNamed("MenuCheck");
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.back().id, MENU_MONO);
    EXPECT_EQ(menu.back().value, c.menu);
    headless::Reset();
    headless::SetWindow(WINDOWMAIN, true);
  }
}

// One slider serves two settings, and moving it in one mode must leave the other mode's setting
// alone.
TEST_F(ChannelModeTest, MixSliderSetsThePanInMonoAndTheSeparationInStereo) {
  SetOutputMode();  // stereo
  SetMixValue(0);
  EXPECT_EQ(g_sets.stereowidth, 0);
  EXPECT_FLOAT_EQ(g_sepdirect, 0.5f);
  EXPECT_FLOAT_EQ(g_sepcross, 0.5f);
  EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_MIXTEXT), "0");
  g_sets.monoflags = 3;
  SetOutputMode();
  SetMixValue(25);
  EXPECT_EQ(g_sets.monomix, 25);
  // Still 0 from the stereo part, so the pan change did not leak into the separation.
  EXPECT_EQ(g_sets.stereowidth, 0);
  // The pan weights are complementary: 25 gives 1 - 0.25 for left and 0.25 for right.
  EXPECT_FLOAT_EQ(g_panleft, 0.75f);
  EXPECT_FLOAT_EQ(g_panright, 0.25f);
  // 25 - 30 would be -5; the step is held at 0.
  MixStep(-30);
  EXPECT_EQ(g_sets.monomix, 0);
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_MIX), 0);
  EXPECT_EQ(g_panvalue, 0);
}

TEST_F(ChannelModeTest, VolumeLevelsAndTheirTexts) {
  // Positions outside 0 to 1000 are held to the ends. The curve is far from linear: half way up
  // gives only 82 per mille.
  const std::pair<int, int> levels[] = {{-5, 0},  {0, 0},    {1, 7},    {500, 82},
                                        {950, 779}, {999, 995}, {1000, 1000}, {1050, 1000}};
  for (auto [v, want] : levels) EXPECT_EQ(VolumeLevel(v), want) << v;
  // The display is the gain in dB: 20 x log10 of the level's per mille.
  const std::pair<int, const char*> texts[] = {
      {1000, "max"},  {1050, "max"},   {0, "-inf"},    {-3, "-inf"},   {999, "-0.0"},
      {950, "-2.2"},  {900, "-4.3"},   {800, "-8.7"},  {750, "-10.8"}, {500, "-21.7"},
      {1, "-43.1"}};
  // Position 500 has level 82, and 20 x log10(0.082) is -21.7. Position 999 has level 995, about
  // -0.04 dB, which prints as "-0.0"; "max" is kept for 1000 and above.
  for (auto [v, want] : texts) EXPECT_EQ(LevelText(v), want) << v;
}

TEST_F(ChannelModeTest, TiedLevelsMoveTogetherAndGiveTheChannelGains) {
  SetVolumeLeft(500);
  EXPECT_EQ(g_sets.volumeleft, 500);
  EXPECT_EQ(g_sets.volumeright, 500);
  // The level of 82 per mille scaled to 16 bits: 82 x 32767 / 1000 = 2686.9, truncated.
  EXPECT_EQ(g_leftgain, 2686);
  EXPECT_EQ(g_rightgain, 2686);
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_VOLRIGHT), 500);
  EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_RIGHTTEXT), "-21.7");
  SetVolumeRight(1200);  // clamped when tied
  EXPECT_EQ(g_sets.volumeleft, 1000);
  EXPECT_EQ(g_sets.volumeright, 1000);
  EXPECT_EQ(g_leftgain, 32767);
  SetVolumeLeft(0);
  EXPECT_EQ(g_leftgain, 0);
  EXPECT_EQ(g_rightgain, 0);
}

TEST_F(ChannelModeTest, VolumeStepKeepsTheBalancePastEitherEnd) {
  // With the split on, the two levels may differ, and a step moves both by the same amount.
  g_sets.volumesplit = 1;
  g_sets.volumeleft = 900;
  g_sets.volumeright = 1000;
  VolumeStep(50);
  // The stored level may pass 1000 while the other is still below it; the text and the gain stay
  // at their maximum.
  EXPECT_EQ(g_sets.volumeright, 1050);
  EXPECT_EQ(g_sets.volumeleft, 950);
  EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_RIGHTTEXT), "max");
  EXPECT_EQ(g_rightgain, 32767);
  std::vector<headless::Call> title = headless::CallsNamed("WindowSetTitle");
  ASSERT_FALSE(title.empty());
  // The title follows the left level, 950, here.
  EXPECT_NE(title.back().text.find("Volume 95%"), std::string::npos) << title.back().text;
  VolumeStep(-50);
  // The difference of 100 is back. Had the right level been held at 1000 on the way up, this step
  // would have left it at 950.
  EXPECT_EQ(g_sets.volumeright, 1000);
  EXPECT_EQ(g_sets.volumeleft, 900);
  // Both at the top: a further step up does nothing.
  g_sets.volumeleft = 1000;
  VolumeStep(50);
  EXPECT_EQ(g_sets.volumeright, 1000);
  EXPECT_EQ(g_sets.volumeleft, 1000);
}

}  // namespace
