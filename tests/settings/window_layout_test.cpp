// The layout rule: the rectangles the main window and its followers get on the screen
// from the ones a size set stores, and its use when the windows are placed.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/transport_windows.h"
#include "screen/ids.h"
#include "settings/default_settings.h"
#include "settings/window_layout.h"
#include "settings/window_sizes.h"
#include "songlist/lists_fixture.h"
#include "support/headless_access.h"

void PrintTo(const WindowBox& b, std::ostream* os) {
  *os << "(" << b.x << ", " << b.y << ", " << b.w << " x " << b.h << ")";
}

namespace {

// Set 0 of the factory: main (1, 42, 312 x 336), List (313, 42, 450 x 336), Equalizer
// (1, 378, 762 x 308), Effects (313, 378, 300 x 308), File Output (40, 400, 300 x 200).
const SetLayout kFactory = FactoryLayout(0);
const WindowBox kScreen{0, 0, 1280, 1024};
const WindowBox kUnderPanel{0, 30, 1280, 994};  // a panel 30 high along the top

SetLayout With(SetLayout l, WindowBox SetLayout::*box, WindowBox b) {
  l.*box = b;
  return l;
}

TEST(WindowLayout, StoredRectanglesGiveTheRectanglesUsed) {
  struct Case {
    const char* what;
    SetLayout stored;
    WindowBox area;
    int32_t bar;  // the main window's menu bar
    SetLayout used;
    const SetLayout* factory = &kFactory;  // the factory layout of the case's size set
  };
  SetLayout piled = kFactory;  // what a window manager's corner left in a list
  piled.main = {0, 0, 312, 336};
  piled.list = {0, -23, 450, 336};
  piled.eq = {0, -23, 762, 308};
  SetLayout healed = piled;
  healed.list = {312, 0, 450, 336};
  healed.eq = {0, 336, 762, 308};
  SetLayout underpanel = healed;
  underpanel.main.y = 30;
  underpanel.list.y = 30;
  underpanel.eq.y = 366;
  SetLayout corner = kFactory;  // every window at the main window's corner
  for (WindowBox SetLayout::*box : kFollowerBoxes) corner.*box = {3, 40, 200, 200};
  SetLayout cornerused = kFactory;
  for (WindowBox SetLayout::*box : kFollowerBoxes) {
    (cornerused.*box).w = 200;
    (cornerused.*box).h = 200;
  }
  SetLayout barred = kFactory;  // below the menu bar, 24 high; the Effects window is beside it
  barred.eq.y = barred.fileout.y = 402;
  SetLayout huge = kFactory;  // a main window over everything: the others beside it, inside
  huge.main = {-5, -5, 2000, 1200};
  SetLayout hugeused{{0, 0, 1280, 1000}, {830, 0, 450, 336}, {0, 716, 762, 308},
                     {980, 716, 300, 308}, {39, 824, 300, 200}};
  SetLayout arranged = kFactory;  // the user's own layout, away from the factory's
  arranged.main = {500, 300, 312, 336};
  arranged.list = {100, 100, 450, 336};
  arranged.eq = {500, 700, 762, 308};
  SetLayout nomain{};  // a record that was never filled
  nomain.list = {-30, -30, 450, 336};
  nomain.eq = {5, 6, 762, 308};
  SetLayout nomainused = nomain;
  nomainused.list = {0, 0, 450, 336};
  const SetLayout set1 = FactoryLayout(1);

  const Case cases[] = {
      {"the factory layout", kFactory, kScreen, 0, kFactory},
      {"a window manager's pile", piled, kScreen, 0, healed},
      {"the pile under a panel", piled, kUnderPanel, 0, underpanel},
      {"all at the main window's corner", corner, kScreen, 0, cornerused},
      {"a missing List rectangle", With(kFactory, &SetLayout::list, {0, 0, 0, 0}), kScreen, 0,
       kFactory},
      {"a missing Equalizer rectangle beside the short main window of set 1",
       With(set1, &SetLayout::eq, {7, 9, 762, 3}), kScreen, 0, set1, &set1},
      {"an Equalizer off screen", With(kFactory, &SetLayout::eq, {2000, 1500, 762, 308}), kScreen,
       0, kFactory},
      {"an Equalizer mostly over the main window",
       With(kFactory, &SetLayout::eq, {60, 100, 762, 308}), kScreen, 0, kFactory},
      {"a List partly beyond the right edge moved in",
       With(kFactory, &SetLayout::list, {900, 42, 450, 336}), kScreen, 0,
       With(kFactory, &SetLayout::list, {830, 42, 450, 336})},
      {"the main window's title bar above the work area",
       With(kFactory, &SetLayout::main, {1, 10, 312, 336}), kUnderPanel, 0,
       With(kFactory, &SetLayout::main, {1, 30, 312, 336})},
      {"a main window larger than the screen", huge, kScreen, 24, hugeused},
      {"windows below the main window go below its menu bar", kFactory, kScreen, 24, barred},
      {"the user's own layout stays", arranged, kScreen, 24, arranged},
      {"no main window rectangle: the others only moved into the work area", nomain, kScreen, 0,
       nomainused},
      {"no work area changes nothing", piled, WindowBox{}, 0, piled},
  };
  const char* names[] = {"main", "list", "eq", "effects", "fileout"};
  WindowBox SetLayout::*boxes[] = {&SetLayout::main, &SetLayout::list, &SetLayout::eq,
                                   &SetLayout::effects, &SetLayout::fileout};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SetLayout used = FitLayout(c.stored, *c.factory, c.area, c.bar);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(used.*boxes[i], c.used.*boxes[i]) << names[i];
  }
}

class PlacedLayout : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    FactorySettings();
    headless::SetWorkArea(0, 30, 1280, 994);
    // What a window manager's corner left in the settings.
    g_sets.mainx[0] = 0, g_sets.mainy[0] = 0;
    g_sets.listx[0] = 0, g_sets.listy[0] = -23;
    g_sets.eqx[0] = 0, g_sets.eqy[0] = -23;
  }
  static WindowBox Placed(int window) {
    const headless::Rect r = headless::WindowRect(window);
    return {r.x, r.y, r.w, r.h};
  }
};

// The windows are placed at the rule's rectangles, which become their stored ones; a
// closed window's stored rectangle stays. A window that follows no other is moved into
// the work area.
TEST_F(PlacedLayout, PlacingTheWindowsUsesTheRule) {
  for (int w : {WINDOWMAIN, WINDOWLIST, WINDOWABOUT}) headless::SetWindow(w, true);
  PlaceWindows();
  EXPECT_EQ(Placed(WINDOWMAIN), (WindowBox{0, 30, 312, 336}));
  EXPECT_EQ(Placed(WINDOWLIST), (WindowBox{312, 30, 450, 336}));
  EXPECT_EQ(Placed(WINDOWABOUT), (WindowBox{1, 30, 680, 500}));
  EXPECT_EQ(g_sets.mainy[0], 30);
  EXPECT_EQ(g_sets.listx[0], 312);
  EXPECT_EQ(g_sets.eqy[0], -23);

  // Shown, the Equalizer goes below the main window.
  DoWindowEq(1);
  EXPECT_EQ(Placed(WINDOWEQ), (WindowBox{0, 366, 762, 308}));
  EXPECT_EQ(g_sets.eqx[0], 0);
  EXPECT_EQ(g_sets.eqy[0], 366);
}

}  // namespace
