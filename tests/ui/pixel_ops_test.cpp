// The pixel arithmetic of the image operations, without a display.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ui/controls/pixel_ops.h"

namespace {

using pixels::BlendChannel;
using pixels::RecolourChannel;

struct RecolourCase {
  int v, s, t, expected;
};

TEST(PixelOps, RecolourChannelTable) {
  const RecolourCase cases[] = {
      {128, 128, 200, 200},  // the source value becomes the target
      {0, 128, 200, 0},      // black stays black
      {64, 128, 200, 100},   // darker shades scale: 64 * 200 / 128
      {255, 128, 200, 255},  // white stays white
      {192, 128, 200, 227},  // lighter: 200 + 64 * 55 / 127, truncated
      {129, 128, 0, 2},      // lighter towards a black target: 0 + 1 * 255 / 127
      {0, 0, 77, 77},        // a zero source channel: its value maps to the target
      {10, 0, 77, 83},       // above a zero source: 77 + 10 * 178 / 255
      {255, 255, 9, 9},      // a white source channel
      {100, 255, 9, 3},      // 100 * 9 / 255
  };
  for (const RecolourCase& c : cases)
    EXPECT_EQ(RecolourChannel(c.v, c.s, c.t), c.expected) << c.v << " " << c.s << " " << c.t;
}

TEST(PixelOps, RecolourChannelStaysInByteRange) {
  for (int s = 0; s < 256; s += 5)
    for (int t = 0; t < 256; t += 5)
      for (int v = 0; v < 256; ++v) {
        int r = RecolourChannel(v, s, t);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 255);
      }
}

struct BlendCase {
  int background, foreground, mask, expected;
};

TEST(PixelOps, BlendChannelTable) {
  const BlendCase cases[] = {
      {100, 200, 0, 100},    // no share: the background
      {100, 200, 255, 200},  // full share: the foreground
      {0, 255, 128, 128},
      {255, 0, 128, 127},    // truncated
      {40, 40, 77, 40},      // equal values stay
  };
  for (const BlendCase& c : cases)
    EXPECT_EQ(BlendChannel(c.background, c.foreground, c.mask), c.expected)
        << c.background << " " << c.foreground << " " << c.mask;
}

// An RGB grid of one colour.
struct Grid {
  int w, h;
  std::vector<std::uint8_t> px;
  Grid(int width, int height, int r, int g, int b) : w(width), h(height) {
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
  }
  std::uint8_t* at(int x, int y) { return &px[(static_cast<std::size_t>(y) * w + x) * 3]; }
};

TEST(PixelOps, RecolourKeepsTheMaskColour) {
  Grid g(2, 1, 100, 100, 100);
  std::uint8_t* second = g.at(1, 0);
  second[0] = 255, second[1] = 0, second[2] = 255;  // the transparent colour
  pixels::Rgb keep{255, 0, 255};
  pixels::RecolourRgb(g.px.data(), g.px.data(), 2, {100, 100, 100}, {50, 150, 200}, &keep);
  EXPECT_EQ(g.at(0, 0)[0], 50);
  EXPECT_EQ(g.at(0, 0)[1], 150);
  EXPECT_EQ(g.at(0, 0)[2], 200);
  EXPECT_EQ(g.at(1, 0)[0], 255);
  EXPECT_EQ(g.at(1, 0)[1], 0);
  EXPECT_EQ(g.at(1, 0)[2], 255);
}

struct BlendPlacement {
  const char* what;
  int fw, fh, mw, mh, x, y;
  std::vector<std::pair<int, int>> changed;  // background pixels that take the foreground
};

TEST(PixelOps, BlendAreaIsCutToMaskAndBackground) {
  const BlendPlacement cases[] = {
      {"inside", 2, 2, 2, 2, 1, 1, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
      {"mask smaller than foreground", 2, 2, 1, 2, 0, 0, {{0, 0}, {0, 1}}},
      {"foreground smaller than mask", 1, 1, 3, 3, 2, 0, {{2, 0}}},
      {"over the top left edge", 2, 2, 2, 2, -1, -1, {{0, 0}}},
      {"over the bottom right edge", 2, 2, 2, 2, 2, 2, {{2, 2}}},
      {"wholly outside", 2, 2, 2, 2, 3, 0, {}},
  };
  for (const BlendPlacement& c : cases) {
    Grid back(3, 3, 10, 20, 30);
    Grid fore(c.fw, c.fh, 200, 210, 220);
    Grid mask(c.mw, c.mh, 255, 0, 0);  // only the red channel counts
    pixels::BlendRgb(back.px.data(), 3, 3, fore.px.data(), c.fw, c.fh, mask.px.data(), c.mw, c.mh,
                     c.x, c.y);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        bool expected = false;
        for (auto [cx, cy] : c.changed) expected |= cx == x && cy == y;
        EXPECT_EQ(back.at(x, y)[0], expected ? 200 : 10) << c.what << " at " << x << "," << y;
        EXPECT_EQ(back.at(x, y)[2], expected ? 220 : 30) << c.what << " at " << x << "," << y;
      }
  }
}

}  // namespace
