// The preset editing operations on a settings record, without a window: Link, offset
// and zoom steps with their snapshot, Mid, Shift, Invert, Copy/Paste, Reset, the
// preamp, renaming, and the level texts.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/eq_editing.h"
#include "settings/settings_record.h"

namespace {

using Curve = std::array<int32_t, kEqBandCount>;

Curve Flat(int32_t v = kEqSlotFlat) {
  Curve c;
  c.fill(v);
  return c;
}

// The factory "Up" curve: 0, 2, 4, ... 61, 64.
Curve Up() {
  Curve c;
  for (int i = 0; i < kEqBandCount; ++i) c[i] = 64 * i / 30;
  return c;
}

class EqEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ = Settings{};
    e_ = EqEditState{};
    for (int k = 0; k < kEqPresetCount; ++k) {
      Put(k, Flat());
      std::snprintf(s_.eqpresets[k].name, sizeof s_.eqpresets[k].name, "Preset%d", k + 1);
    }
  }
  void Put(int preset, const Curve& c) {
    for (int i = 0; i < kEqBandCount; ++i) s_.eqpresets[preset].bands[i] = c[i];
  }
  Curve Bands(int preset = -1) const {
    const EqPreset& p = s_.eqpresets[preset < 0 ? s_.eqpreset : preset];
    Curve c;
    for (int i = 0; i < kEqBandCount; ++i) c[i] = p.bands[i];
    return c;
  }
  void Zoom(bool on) { s_.eqflags = on ? s_.eqflags | kEqFlagZoom : s_.eqflags & ~kEqFlagZoom; }
  void Steps(int direction, int count) {
    for (int n = 0; n < count; ++n) EqStep(s_, e_, direction);
  }

  Settings s_;
  EqEditState e_;
};

TEST_F(EqEditingTest, SetBandWithAndWithoutLink) {
  struct Case {
    const char* what;
    bool link;
    int slot;
    int value;
    std::vector<std::pair<int, int32_t>> changed;  // every slot that is no longer 32
    uint32_t filled;
  };
  const Case cases[] = {
      {"octave slot 8, steps of 2", true, 8, 40, {{6, 34}, {7, 36}, {8, 40}, {9, 36}, {10, 34}},
       0x6C0},
      {"slot 2 fills 0 and 1 flat", true, 2, 20, {{0, 20}, {1, 20}, {2, 20}, {3, 24}, {4, 28}},
       0x1B},
      {"slot 29 fills 30 flat", true, 29, 50, {{27, 38}, {28, 44}, {29, 50}, {30, 50}},
       0x58000000},
      {"steps truncate toward zero", true, 8, 25, {{6, 30}, {7, 28}, {8, 25}, {9, 28}, {10, 30}},
       0x6C0},
      {"Link off", false, 8, 40, {{8, 40}}, 0},
      {"not an octave slot", true, 7, 40, {{7, 40}}, 0},
      {"held to 64", false, 4, 70, {{4, 64}}, 0},
      {"held to 0", false, 4, -3, {{4, 0}}, 0},
      {"slot 31 changes nothing", true, 31, 40, {}, 0},
      {"slot -1 changes nothing", true, -1, 40, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    s_.eqflags = c.link ? kEqFlagLink : 0;
    Curve want = Flat();
    for (auto [slot, v] : c.changed) want[slot] = v;
    EXPECT_EQ(EqSetBandValue(s_, e_, c.slot, c.value), c.filled);
    EXPECT_EQ(Bands(), want);
  }
}

TEST_F(EqEditingTest, LinkInterpolatesTowardsTheNeighboursAsTheyAre) {
  s_.eqflags = kEqFlagLink;
  Put(0, Up());
  // Slot 11 between slot 8 (17) and slot 14 (29): steps (50 - 17) / 3 = 11 and
  // (50 - 29) / 3 = 7.
  EqSetBandValue(s_, e_, 11, 50);
  const Curve b = Bands();
  EXPECT_EQ((std::vector<int32_t>{b[8], b[9], b[10], b[11], b[12], b[13], b[14]}),
            (std::vector<int32_t>{17, 28, 39, 50, 43, 36, 29}));
}

TEST_F(EqEditingTest, OffsetStepsMoveEverySlotWithinRange) {
  EXPECT_TRUE(EqStep(s_, e_, -1));
  EXPECT_EQ(Bands(), Flat(31));  // -0.5 dB

  Put(0, Up());
  EXPECT_TRUE(EqStep(s_, e_, -1));
  Curve want = Up();
  for (int32_t& v : want) v = std::max(v - 1, 0);
  EXPECT_EQ(Bands(), want);  // slot 0 stays at 0

  Put(0, Flat(64));
  EXPECT_FALSE(EqStep(s_, e_, 1));  // nothing left to raise
  EXPECT_EQ(Bands(), Flat(64));
  EXPECT_TRUE(EqStep(s_, e_, -1));
  EXPECT_EQ(Bands(), Flat(63));

  Put(0, Flat(0));
  EXPECT_FALSE(EqStep(s_, e_, -1));
  EXPECT_EQ(Bands(), Flat(0));
}

TEST_F(EqEditingTest, ZoomStepsScaleTheSnapshotAroundZeroDb) {
  Zoom(true);
  Curve c = Up();
  c[0] = 64;
  Put(0, c);
  EXPECT_TRUE(EqStep(s_, e_, 1));
  EXPECT_EQ(e_.zoomsteps, 21);
  const Curve b = Bands();
  EXPECT_EQ(b[0], 64);  // trunc(32 x 1.05 + 32) = 65, held
  EXPECT_EQ(b[1], 0);   // 2: trunc(-30 x 1.05 + 32) = trunc(0.5)
  EXPECT_EQ(b[15], 32);
  EXPECT_EQ(b[25], 54);  // 53: trunc(21 x 1.05 + 32) = trunc(54.05)
  EXPECT_EQ(b[30], 64);

  // The steps always start from the snapshot, never from the held values.
  EXPECT_TRUE(EqStep(s_, e_, -1));
  EXPECT_EQ(Bands(), c);
  Steps(-1, 40);  // never below factor 0
  EXPECT_EQ(e_.zoomsteps, 0);
  EXPECT_EQ(Bands(), Flat());
  Steps(1, 20);
  EXPECT_EQ(Bands(), c);
}

TEST_F(EqEditingTest, MidThenRaiseStepsReturnTheCurveExactly) {
  Zoom(true);
  Put(0, Up());
  EqFlatten(s_, e_);
  EXPECT_EQ(Bands(), Flat());
  EXPECT_EQ(e_.zoomsteps, 0);
  Steps(1, 4);  // 20 % of the curve
  Curve fifth = Up();
  for (int32_t& v : fifth) v = ((v - 32) * 4 + 640) / 20;
  EXPECT_EQ(Bands(), fifth);
  EXPECT_EQ(Bands()[0], 25);  // trunc(-32 x 0.2 + 32) = trunc(25.6)
  Steps(1, 16);
  EXPECT_EQ(Bands(), Up());  // every slot, 12 (slot 6) included
  Steps(1, 3);
  Steps(-1, 3);
  EXPECT_EQ(Bands(), Up());
}

TEST_F(EqEditingTest, ZoomStepWithEveryResultOutsideTheRangeChangesNothing) {
  Zoom(true);
  Put(0, Flat(64));
  EXPECT_FALSE(EqStep(s_, e_, 1));  // 65 everywhere
  EXPECT_EQ(e_.zoomsteps, 20);      // the snapshot was taken, the factor stayed
  EXPECT_EQ(Bands(), Flat(64));
  EXPECT_TRUE(EqStep(s_, e_, -1));
  EXPECT_EQ(e_.zoomsteps, 19);
  EXPECT_EQ(Bands(), Flat(62));  // trunc(32 x 0.95 + 32) = trunc(62.4)

  // One slot inside is enough for the step to count.
  Curve c = Flat(64);
  c[30] = 32;
  Put(0, c);
  EXPECT_TRUE(EqStep(s_, e_, 1));  // a new curve: the snapshot is taken again
  EXPECT_EQ(e_.zoomsteps, 21);
  EXPECT_EQ(Bands(), c);
}

TEST_F(EqEditingTest, ShiftAtBothEndsInThePresetAndTheSnapshot) {
  Put(0, Up());
  EqShiftPreset(s_, e_, -1);
  Curve left;
  for (int i = 0; i < 30; ++i) left[i] = Up()[i + 1];
  left[30] = 64;  // slot 30 keeps its value
  EXPECT_EQ(Bands(), left);

  Put(0, Up());
  EqDropSnapshot(e_);
  EqShiftPreset(s_, e_, 1);
  Curve right;
  right[0] = 0;  // slot 0 keeps its value
  for (int i = 1; i < 31; ++i) right[i] = Up()[i - 1];
  EXPECT_EQ(Bands(), right);

  // After Mid the snapshot holds the curve; it shifts along, so zooming back shows it
  // shifted.
  Zoom(true);
  Put(0, Up());
  EqDropSnapshot(e_);
  EqFlatten(s_, e_);
  EqShiftPreset(s_, e_, -1);
  EXPECT_EQ(Bands(), Flat());
  Steps(1, 20);
  EXPECT_EQ(Bands(), left);
}

TEST_F(EqEditingTest, InvertMirrorsAroundZeroDbInThePresetAndTheSnapshot) {
  Put(0, Up());
  EqInvertPreset(s_, e_);
  Curve inv;
  for (int i = 0; i < kEqBandCount; ++i) inv[i] = 64 - Up()[i];
  EXPECT_EQ(Bands(), inv);

  Zoom(true);
  Put(0, Up());
  EqDropSnapshot(e_);
  EqFlatten(s_, e_);
  EqInvertPreset(s_, e_);
  EXPECT_EQ(Bands(), Flat());
  Steps(1, 20);
  EXPECT_EQ(Bands(), inv);
}

TEST_F(EqEditingTest, DirectChangesDropTheSnapshot) {
  Zoom(true);
  Put(0, Up());
  Steps(1, 2);
  EqSetBandValue(s_, e_, 15, 40);
  EXPECT_LT(e_.zoomsteps, 0);

  Steps(1, 1);  // a new snapshot of the curve as it is now
  EXPECT_EQ(e_.zoomsteps, 21);
  // A curve changed behind the state's back (a settings load) is a new curve too.
  Put(0, Flat(40));
  Steps(-1, 1);
  EXPECT_EQ(e_.zoomsteps, 19);
  EXPECT_EQ(Bands(), Flat(39));  // trunc(8 x 0.95 + 32) = trunc(39.6)
  // So is another preset.
  s_.eqpreset = 1;
  Steps(1, 1);
  EXPECT_EQ(e_.zoomsteps, 21);
}

TEST_F(EqEditingTest, CopyPasteKeepsTheNameAndResetTakesTheSavedCurve) {
  // Nothing to paste before the first Copy.
  Put(0, Up());
  EXPECT_FALSE(EqPastePreset(s_, e_));
  EXPECT_EQ(Bands(), Up());

  s_.eqpresets[0].preamp = 5;
  EqCopyPreset(s_, e_);
  EXPECT_STREQ(e_.clipboard.name, "Preset1");
  s_.eqpreset = 2;
  Zoom(true);
  Steps(1, 1);
  EXPECT_TRUE(EqPastePreset(s_, e_));
  EXPECT_LT(e_.zoomsteps, 0);
  EXPECT_EQ(Bands(2), Up());
  EXPECT_EQ(s_.eqpresets[2].preamp, 5);
  EXPECT_STREQ(s_.eqpresets[2].name, "Preset3");

  Settings saved = s_;
  Put(2, Flat(10));
  saved.eqpresets[2].preamp = -7;
  std::strcpy(saved.eqpresets[2].name, "Old");
  Steps(1, 1);
  EqRestorePreset(s_, saved, e_);
  EXPECT_LT(e_.zoomsteps, 0);
  EXPECT_EQ(Bands(2), Up());
  EXPECT_EQ(s_.eqpresets[2].preamp, -7);
  EXPECT_STREQ(s_.eqpresets[2].name, "Preset3");
}

TEST_F(EqEditingTest, PreampHeldToSixteenDb) {
  s_.eqpresets[0].preamp = 15;
  EXPECT_TRUE(EqPreampAdd(s_, 1));
  EXPECT_FALSE(EqPreampAdd(s_, 1));
  EXPECT_EQ(s_.eqpresets[0].preamp, 16);
  s_.eqpresets[0].preamp = -16;
  EXPECT_FALSE(EqPreampAdd(s_, -1));
  EXPECT_EQ(s_.eqpresets[0].preamp, -16);
}

TEST_F(EqEditingTest, OutOfRangePresetIndexChangesNothing) {
  for (int32_t index : {-1, 16}) {
    SCOPED_TRACE(index);
    s_.eqpreset = index;
    const Settings before = s_;
    EXPECT_EQ(EqSetBandValue(s_, e_, 8, 40), 0u);
    EXPECT_FALSE(EqStep(s_, e_, 1));
    EqFlatten(s_, e_);
    EqShiftPreset(s_, e_, 1);
    EqInvertPreset(s_, e_);
    EXPECT_FALSE(EqPreampAdd(s_, 1));
    EXPECT_FALSE(EqRenamePreset(s_, index, "x"));
    EXPECT_EQ(std::memcmp(&before, &s_, sizeof s_), 0);
  }
}

TEST_F(EqEditingTest, Rename) {
  struct Case {
    int index;
    std::string name;
    std::string stored;
    bool changed;
  };
  const std::string thirty(30, 'a');
  const Case cases[] = {
      {2, "", "Preset3", false},           // empty: the default name, already stored
      {2, "Bass", "Bass", true},
      {2, "Bass", "Bass", false},
      {15, "", "Preset16", true},
      {0, std::string(40, 'x'), std::string(31, 'x'), true},  // the field's 31 bytes
      {0, thirty + "\xC3\xA9", thirty, true},  // the "é" would end at byte 32
      {0, thirty + "b\xC3\xA9", thirty + "b", true},
      {1, "\xE2\x82\xAC" + thirty, "\xE2\x82\xAC" + thirty.substr(0, 28), true},
  };
  std::strcpy(s_.eqpresets[15].name, "Other");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EqRenamePreset(s_, c.index, c.name), c.changed);
    EXPECT_EQ(EqPresetName(s_.eqpresets[c.index]), c.stored);
    EXPECT_EQ(s_.eqpresets[c.index].name[31], '\0');
  }
}

TEST_F(EqEditingTest, NamesNeverReadPastTheirField) {
  std::memset(s_.eqpresets[4].name, 'n', sizeof s_.eqpresets[4].name);
  EXPECT_EQ(EqPresetName(s_.eqpresets[4]), std::string(32, 'n'));
  EXPECT_EQ(EqPresetDefaultName(4), "Preset5");
}

TEST(EqLevelText, OneDecimalOfTheSlotsDb) {
  const std::pair<int, const char*> cases[] = {
      {0, "-16.0"}, {31, "-0.5"}, {32, "0.0"}, {33, "0.5"}, {64, "16.0"}};
  for (auto [v, text] : cases) EXPECT_EQ(EqLevelText(v), text) << v;
}

}  // namespace
