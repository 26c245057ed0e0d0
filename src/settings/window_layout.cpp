/*
 * Works out where windows go as plain arithmetic on rectangles: no window and no live setting is
 * touched here, and callers pass everything in. FitLayout settles the main window first, since
 * each follower is then judged and placed against the result. StoredLayout and FactoryLayout
 * produce its two layouts from a settings record, and InsideArea is the last step for every
 * rectangle that has to be moved into view.
 */
#include "settings/window_layout.h"

#include <algorithm>
#include <cstdlib>

#include "settings/default_settings.h"

namespace {

constexpr int32_t kLeastSide = 20;     // a shorter side: the rectangle is missing
constexpr int32_t kPileDistance = 16;  // corners this close: the windows are piled

bool Missing(const WindowBox& b) { return b.w < kLeastSide || b.h < kLeastSide; }

int64_t Area(const WindowBox& b) { return static_cast<int64_t>(b.w) * b.h; }

// The area two rectangles share; 64 bits, as stored coordinates may be anything.
int64_t Overlap(const WindowBox& a, const WindowBox& b) {
  const int64_t w = std::min<int64_t>(int64_t{a.x} + a.w, int64_t{b.x} + b.w) - std::max(a.x, b.x);
  const int64_t h = std::min<int64_t>(int64_t{a.y} + a.h, int64_t{b.y} + b.h) - std::max(a.y, b.y);
  // Both sides are tested because two negative ones, from rectangles apart in both directions,
  // would multiply to a positive area.
  return w > 0 && h > 0 ? w * h : 0;
}

bool CornersNear(const WindowBox& a, const WindowBox& b) {
  return std::abs(int64_t{a.x} - b.x) <= kPileDistance && std::abs(int64_t{a.y} - b.y) <= kPileDistance;
}

// The main window with its menu bar.
WindowBox Outer(WindowBox main, int32_t bar) {
  main.h += bar;
  return main;
}

}  // namespace

WindowBox InsideArea(WindowBox b, const WindowBox& area) {
  if (area.w <= 0 || area.h <= 0) return b;
  // Cutting comes before moving: with b no larger than the area, the upper limits below can't fall
  // under the lower ones, which std::clamp requires. In an area from 0 to 1920, a box 400 wide at
  // 1800 moves to 1520.
  b.w = std::min(b.w, area.w);
  b.h = std::min(b.h, area.h);
  b.x = static_cast<int32_t>(std::clamp<int64_t>(b.x, area.x, int64_t{area.x} + area.w - b.w));
  b.y = static_cast<int32_t>(std::clamp<int64_t>(b.y, area.y, int64_t{area.y} + area.h - b.h));
  return b;
}

SetLayout FitLayout(const SetLayout& stored, const SetLayout& factory, const WindowBox& area,
                    int32_t mainbar) {
  if (area.w <= 0 || area.h <= 0) return stored;
  SetLayout used = stored;
  if (Missing(stored.main)) {
    for (WindowBox SetLayout::*box : kFollowerBoxes) used.*box = InsideArea(stored.*box, area);
    return used;
  }
  // The bar is added before fitting, so that it stays on screen too, and taken off again because
  // stored heights leave it out.
  used.main = Outer(InsideArea(Outer(stored.main, mainbar), area), -mainbar);
  const WindowBox main = Outer(used.main, mainbar);
  const WindowBox& fmain = factory.main;

  for (WindowBox SetLayout::*box : kFollowerBoxes) {
    const WindowBox& s = stored.*box;
    // Doubling the overlap avoids a division: a follower of 20000 pixels, smaller than the main
    // window, is piled from 10001 covered pixels on.
    bool piled = CornersNear(s, stored.main) ||
                 2 * Overlap(s, main) > std::min(Area(s), Area(main));
    // Compares stored corners, not the ones already corrected in this loop, so two followers on
    // one spot both count as piled whatever their order.
    for (WindowBox SetLayout::*other : kFollowerBoxes)
      if (other != box && !Missing(stored.*other) && CornersNear(s, stored.*other)) piled = true;
    const bool offscreen = 2 * Overlap(s, area) < Area(s);
    WindowBox& u = used.*box;
    if (Missing(s)) {
      u.w = (factory.*box).w;
      u.h = (factory.*box).h;
    }
    if (Missing(s) || offscreen || piled) {
      const WindowBox& f = factory.*box;
      const int32_t dx = f.x - fmain.x, dy = f.y - fmain.y;
      // With a factory main window 300 wide, an offset of 310 means 10 pixels to the right of it,
      // so that gap is kept even if the main window is now wider.
      u.x = dx >= fmain.w ? used.main.x + used.main.w + (dx - fmain.w) : used.main.x + dx;
      u.y = dy >= fmain.h ? main.y + main.h + (dy - fmain.h) : used.main.y + dy;
    }
    // Applies to well-placed followers too. With the main window at 0, height 300 and a bar of 20,
    // tops from 300 to 319 move to 320.
    const bool under = u.x < int64_t{main.x} + main.w && int64_t{u.x} + u.w > main.x;
    if (under && u.y >= int64_t{used.main.y} + used.main.h && u.y < int64_t{main.y} + main.h)
      u.y = main.y + main.h;
    u = InsideArea(u, area);
  }
  return used;
}

// set indexes the arrays unchecked, so it must be 0 or 1.
SetLayout StoredLayout(const Settings& s, int set) {
  SetLayout l;
  l.main = {s.mainx[set], s.mainy[set], s.mainw[set], s.mainh[set]};
  l.list = {s.listx[set], s.listy[set], s.listw[set], s.listh[set]};
  l.eq = {s.eqx[set], s.eqy[set], s.eqw[set], s.eqh[set]};
  l.effects = {s.effx[set], s.effy[set], s.effw[set], s.effh[set]};
  l.fileout = {s.foutx[set], s.fouty[set], s.foutw[set], s.fouth[set]};
  return l;
}

SetLayout FactoryLayout(int set) {
  Settings factory{};
  FactorySetGeometry(&factory, set);
  return StoredLayout(factory, set);
}
