/*
 * Carries window rectangles between the settings record g_sets and the open windows. Tables of
 * member pointers let the same loops serve every window. Switching the size set, reading sizes
 * from a settings file and restoring factory sizes all change g_sets first and then end in
 * PlaceWindows, which fits the rectangles to the work area and moves the windows. MainWindowMoved
 * goes the other way: it records where the main window went and takes its followers along.
 */
#include "settings/window_sizes.h"

#include <cstdint>
#include <string>

#include "platform/app_paths.h"
#include "core/player_state.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/default_settings.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"

namespace {

// The fields of a window rectangle that exists once per size set.
struct TwoSetRect {
  int32_t (Settings::*x)[2];
  int32_t (Settings::*y)[2];
  int32_t (Settings::*w)[2];
  int32_t (Settings::*h)[2];
  // An inclusive range of ids. The four File Output windows share one rectangle, so their ids must
  // be consecutive and ascending.
  int firstwindow, lastwindow;  // the windows that use it
  WindowBox SetLayout::*box;    // the rectangle in a layout
};
constexpr TwoSetRect kMainRect{&Settings::mainx, &Settings::mainy, &Settings::mainw,
                               &Settings::mainh, WINDOWMAIN, WINDOWMAIN, &SetLayout::main};
// The windows that follow the main window.
constexpr TwoSetRect kChildRects[] = {
    {&Settings::listx, &Settings::listy, &Settings::listw, &Settings::listh, WINDOWLIST, WINDOWLIST,
     &SetLayout::list},
    {&Settings::eqx, &Settings::eqy, &Settings::eqw, &Settings::eqh, WINDOWEQ, WINDOWEQ,
     &SetLayout::eq},
    {&Settings::effx, &Settings::effy, &Settings::effw, &Settings::effh, WINDOWFX, WINDOWFX,
     &SetLayout::effects},
    {&Settings::foutx, &Settings::fouty, &Settings::foutw, &Settings::fouth, WindowOutOfType(1),
     WindowOutOfType(4), &SetLayout::fileout},
};

// The fields of a window rectangle that exists once.
struct OneRect {
  int32_t Settings::*x;
  int32_t Settings::*y;
  int32_t Settings::*w;
  int32_t Settings::*h;
};
struct OneRectUse {
  OneRect rect;
  int window;
};
constexpr OneRect kAboutRect{&Settings::aboutx, &Settings::abouty, &Settings::aboutw, &Settings::abouth};
constexpr OneRect kViewRect{&Settings::viewx, &Settings::viewy, &Settings::vieww, &Settings::viewh};
constexpr OneRect kKeysRect{&Settings::keysx, &Settings::keysy, &Settings::keysw, &Settings::keysh};
// The README, catalog and log viewers share one rectangle.
constexpr OneRectUse kSingleWindows[] = {
    {kAboutRect, WINDOWABOUT},  {kViewRect, WINDOWREADME}, {kViewRect, WINDOWCATALOG},
    {kViewRect, WINDOWLOG},     {kKeysRect, WINDOWKEYS},
};

// Any value but 1 counts as set 0, so the result is always a valid array index.
int CurrentSet() { return g_sets.altsizes == 1 ? 1 : 0; }

void Place(int window, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!WindowExists(window)) return;
  WindowMove(window, x, y);
  WindowSetSize(window, w, h);
}

// The open windows of r placed at box, which becomes their stored rectangle.
void PlaceTwoSet(const TwoSetRect& r, int set, const WindowBox& box) {
  // The fitted rectangle is stored only if at least one window of r is open; a closed window keeps
  // its stored one, even when that doesn't fit the present screen.
  bool open = false;
  for (int window = r.firstwindow; window <= r.lastwindow; ++window) {
    open = open || WindowExists(window);
    Place(window, box.x, box.y, box.w, box.h);
  }
  if (!open) return;
  (g_sets.*r.x)[set] = box.x;
  (g_sets.*r.y)[set] = box.y;
  (g_sets.*r.w)[set] = box.w;
  (g_sets.*r.h)[set] = box.h;
}

// from and to may be the same record, as when UseSizeSet copies one set over the other.
void CopyTwoSet(const TwoSetRect& r, const Settings& from, int fromset, Settings* to, int toset) {
  (to->*r.x)[toset] = (from.*r.x)[fromset];
  (to->*r.y)[toset] = (from.*r.y)[fromset];
  (to->*r.w)[toset] = (from.*r.w)[fromset];
  (to->*r.h)[toset] = (from.*r.h)[fromset];
}

// Calls fn for the main window's rectangle and those of its followers.
template <typename Fn>
void ForEachTwoSet(Fn fn) {
  fn(kMainRect);
  for (const TwoSetRect& r : kChildRects) fn(r);
}

}  // namespace

void UseSizeSet(int set, ShiftRule rule) {
  set = set == 1 ? 1 : 0;
  // With Shift held, the set switched to first takes over the other set's rectangles: going to set
  // 1 copies set 0 into set 1, overwriting what it held. This has to precede PlaceWindows, which
  // reads the new set.
  if (rule == ShiftRule::kApply && IsShiftDown())
    ForEachTwoSet([set](const TwoSetRect& r) { CopyTwoSet(r, g_sets, 1 - set, &g_sets, set); });
  g_sets.altsizes = set;
  MenuCheck(MENU_SHOW, MENU_ALTSIZES, set);
  if (WindowExists(WINDOWMAIN)) CheckBoxSetValue(WINDOWMAIN, ID_ALTSIZES, set);
  PlaceWindows();
}

// On any read failure g_sets stays as it was and nothing is moved; fn is the caller's name for the
// log line.
void SizesFromSettingsFile(const std::string& path, const char* fn, ShiftRule rule) {
  Settings file;
  switch (ReadSettingsTail(path, &file)) {
    case kTailNoFile:
      svLog("%s svfopen failed on '%s'", fn, path.c_str());
      return;
    case kTailShort:
      svLog("%s fread failed on '%s'", fn, path.c_str());
      return;
    case kTailVersion:
      svLog("%s unknown settings version in '%s'", fn, path.c_str());
      return;
    default:
      break;
  }
  // Both size sets are taken over, not just the one the file has in use.
  for (int set = 0; set < 2; ++set)
    ForEachTwoSet([&](const TwoSetRect& r) { CopyTwoSet(r, file, set, &g_sets, set); });
  for (const OneRect& r : {kAboutRect, kViewRect, kKeysRect}) {
    g_sets.*r.x = file.*r.x;
    g_sets.*r.y = file.*r.y;
    g_sets.*r.w = file.*r.w;
    g_sets.*r.h = file.*r.h;
  }
  g_sets.altsizes = file.altsizes;
  // The values come straight from the file, so they are validated before UseSizeSet acts on them.
  // If rule lets Shift apply, the set in use is then overwritten by the file's other set.
  ValidateSettings();
  UseSizeSet(g_sets.altsizes, rule);
}

namespace {

// The box starts out empty, and an empty area makes the fitting functions return their rectangles
// unchanged.
WindowBox WorkArea() {
  WindowBox area;
  DisplayGetWorkArea(&area.x, &area.y, &area.w, &area.h);
  return area;
}

}  // namespace

// Only computes: g_sets keeps its stored rectangles until PlaceTwoSet writes the fitted ones back.
SetLayout LayoutOnScreen(int set) {
  return FitLayout(StoredLayout(g_sets, set), FactoryLayout(set), WorkArea(),
                   WindowStoredHeightOffset(WINDOWMAIN));
}

WindowBox InWorkArea(const WindowBox& b) { return InsideArea(b, WorkArea()); }

void PlaceWindows() {
  const int set = CurrentSet();
  // The whole layout is computed before the first window is placed, because PlaceTwoSet overwrites
  // the stored rectangles that the followers are judged by.
  const SetLayout layout = LayoutOnScreen(set);
  ForEachTwoSet([&](const TwoSetRect& r) { PlaceTwoSet(r, set, layout.*r.box); });
  for (const OneRectUse& u : kSingleWindows) {
    // Unlike the main window and its followers, these are fitted for display only; their stored
    // rectangles stay unchanged.
    const WindowBox b =
        InWorkArea({g_sets.*u.rect.x, g_sets.*u.rect.y, g_sets.*u.rect.w, g_sets.*u.rect.h});
    Place(u.window, b.x, b.y, b.w, b.h);
  }
}

// Resets the rectangles of the size set in use and the single windows; the other size set is not
// passed to the factory functions.
void FactorySizes() {
  FactorySetGeometry(&g_sets, CurrentSet());
  FactorySingleGeometry(&g_sets);
  PlaceWindows();
}

void MainWindowMoved(int x, int y, int width, int height) {
  const int set = CurrentSet();
  // The shift must be taken before the new position overwrites the old one. Moving the main window
  // from x 100 to 130 gives dx 30, and a List window at 500 goes to 530.
  const int dx = x - g_sets.mainx[set];
  const int dy = y - g_sets.mainy[set];
  g_sets.mainx[set] = x;
  g_sets.mainy[set] = y;
  g_sets.mainw[set] = width;
  g_sets.mainh[set] = height;
  // A resize that leaves the top left corner in place moves no follower, and holding Shift moves
  // the main window alone. Its own rectangle is already stored by then.
  if (IsShiftDown() || (dx == 0 && dy == 0)) return;
  for (const TwoSetRect& r : kChildRects) {
    // Stored positions shift even for closed followers, so they keep their place relative to the
    // main window when opened later. No fitting to the work area happens here.
    int32_t& rx = (g_sets.*r.x)[set];
    int32_t& ry = (g_sets.*r.y)[set];
    rx += dx;
    ry += dy;
    for (int window = r.firstwindow; window <= r.lastwindow; ++window)
      if (WindowExists(window)) WindowMove(window, rx, ry);
  }
}
