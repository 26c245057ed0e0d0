// The pixel arithmetic of the image operations, on plain RGB buffers (3 bytes a pixel,
// rows without padding). Free of the toolkit, so it is tested without a display.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixels {

struct Rgb {
  int r, g, b;
};

// One channel of a recolouring that maps the source value s to the target value t:
// values above s move towards white in proportion, values up to s scale towards black.
// A zero source channel has only the value 0 at or below it, and that maps to t.
constexpr int RecolourChannel(int v, int s, int t) {
  if (v > s) return t + (v - s) * (255 - t) / (255 - s);
  if (s == 0) return t;
  return v * t / s;
}

// One channel of a blend: the mask value m (0..255) is the foreground's share.
constexpr int BlendChannel(int background, int foreground, int m) {
  return (background * (255 - m) + foreground * m) / 255;
}

// Recolours count pixels from in to out (in and out may be the same buffer). Pixels
// equal to keep (when keep is non-null) are copied unchanged: they are the
// transparent colour of a picture with a mask.
inline void RecolourRgb(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                        Rgb source, Rgb target, const Rgb* keep = nullptr) {
  for (std::size_t i = 0; i < count; ++i, in += 3, out += 3) {
    int r = in[0], g = in[1], b = in[2];
    if (keep != nullptr && r == keep->r && g == keep->g && b == keep->b) {
      out[0] = in[0], out[1] = in[1], out[2] = in[2];
      continue;
    }
    out[0] = static_cast<std::uint8_t>(RecolourChannel(r, source.r, target.r));
    out[1] = static_cast<std::uint8_t>(RecolourChannel(g, source.g, target.g));
    out[2] = static_cast<std::uint8_t>(RecolourChannel(b, source.b, target.b));
  }
}

// Blends foreground (fw x fh) through mask (mw x mh, its red channel is the share) into
// background (bw x bh) with the foreground's top left corner at (x, y). The blended
// area is as large as the smaller of foreground and mask, cut at the background's edges.
inline void BlendRgb(std::uint8_t* background, int bw, int bh, const std::uint8_t* foreground,
                     int fw, int fh, const std::uint8_t* mask, int mw, int mh, int x, int y) {
  const int w = fw < mw ? fw : mw;
  const int h = fh < mh ? fh : mh;
  for (int j = 0; j < h; ++j) {
    const int by = y + j;
    if (by < 0 || by >= bh) continue;
    for (int i = 0; i < w; ++i) {
      const int bx = x + i;
      if (bx < 0 || bx >= bw) continue;
      std::uint8_t* b = background + (static_cast<std::size_t>(by) * bw + bx) * 3;
      const std::uint8_t* f = foreground + (static_cast<std::size_t>(j) * fw + i) * 3;
      const int m = mask[(static_cast<std::size_t>(j) * mw + i) * 3];
      for (int c = 0; c < 3; ++c) b[c] = static_cast<std::uint8_t>(BlendChannel(b[c], f[c], m));
    }
  }
}

}  // namespace pixels
