#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include <png.h>

namespace pic {

namespace {

constexpr int kSamples = 8;  // supersampling per axis
constexpr double kPi = 3.14159265358979323846;

// Characters of XPM colour codes: printable, no quote, backslash or '?' (no trigraphs).
const std::string kCodeChars =
    ".#$%&'()*+,-/0123456789:;<=>@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{|}~";

int Byte(double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); }

// One pixel of an XPM picture: an RGB value, or -1 for "None".
using Pixels = std::vector<int>;

std::string WriteXpm(const std::string& name, int w, int h, const Pixels& px) {
  std::map<int, long> counts;
  for (int v : px) ++counts[v];
  std::vector<std::pair<int, long>> order(counts.begin(), counts.end());
  // Most used colours get the shortest-looking codes; ties in value order (stable).
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  const std::size_t n = order.size();
  const int cpp = n <= kCodeChars.size() ? 1 : 2;
  std::map<int, std::string> codes;
  for (std::size_t i = 0; i < n; ++i) {
    std::string code;
    if (cpp == 1) {
      code = kCodeChars.substr(i, 1);
    } else {
      code += kCodeChars[i / kCodeChars.size()];
      code += kCodeChars[i % kCodeChars.size()];
    }
    codes[order[i].first] = code;
  }
  std::string out = "/* XPM */\n/* Drawn by resources/generator; do not edit by hand. */\n";
  out += "static const char* const " + name + "_xpm[] = {\n";
  char line[64];
  std::snprintf(line, sizeof line, "\"%d %d %zu %d\",\n", w, h, n, cpp);
  out += line;
  for (const auto& [value, count] : order) {
    (void)count;
    if (value < 0) {
      std::snprintf(line, sizeof line, "\"%s c None\",\n", codes[value].c_str());
    } else {
      std::snprintf(line, sizeof line, "\"%s c #%06X\",\n", codes[value].c_str(), value);
    }
    out += line;
  }
  for (int y = 0; y < h; ++y) {
    out += '"';
    for (int x = 0; x < w; ++x) out += codes[px[static_cast<std::size_t>(y) * w + x]];
    out += y + 1 < h ? "\",\n" : "\"\n";
  }
  out += "};\n";
  return out;
}

int Pack(Colour c) { return (Byte(c.r) << 16) | (Byte(c.g) << 8) | Byte(c.b); }

}  // namespace

Colour Rgb(int hex) {
  return {static_cast<double>((hex >> 16) & 255), static_cast<double>((hex >> 8) & 255),
          static_cast<double>(hex & 255)};
}

Colour Mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Paint Solid(Colour c) {
  return [c](double, double) { return c; };
}

Paint VerticalGradient(double y0, Colour top, double y1, Colour bottom) {
  return [=](double, double y) { return Mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0, 1.0)); };
}

Shape RoundRect(double x0, double y0, double x1, double y1, double radius) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  return [=](double x, double y) {
    double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
  };
}

Shape Circle(double cx, double cy, double radius) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) - radius; };
}

Shape Ellipse(double cx, double cy, double rx, double ry) {
  // Scaled circle distance: exact enough for the small radii used here.
  const double k = std::min(rx, ry);
  return [=](double x, double y) {
    return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * k;
  };
}

Shape Polygon(std::vector<std::pair<double, double>> v, double radius) {
  return [v, radius](double px, double py) {
    const std::size_t n = v.size();
    double d = std::hypot(px - v[0].first, py - v[0].second);
    double s = 1.0;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      double ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
      double wx = px - v[i].first, wy = py - v[i].second;
      double t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
      d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
      bool c1 = py >= v[i].second, c2 = py < v[j].second, c3 = ex * wy > ey * wx;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * d - radius;
  };
}

Shape Segment(double x0, double y0, double x1, double y1, double hw) {
  return [=](double x, double y) {
    double ex = x1 - x0, ey = y1 - y0, wx = x - x0, wy = y - y0;
    double len2 = ex * ex + ey * ey;
    double t = len2 > 0 ? std::clamp((wx * ex + wy * ey) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(wx - ex * t, wy - ey * t) - hw;
  };
}

Shape Outline(Shape s, double hw) {
  return [s, hw](double x, double y) { return std::fabs(s(x, y)) - hw; };
}

Shape Union(Shape a, Shape b) {
  return [a, b](double x, double y) { return std::min(a(x, y), b(x, y)); };
}

Shape Subtract(Shape a, Shape b) {
  return [a, b](double x, double y) { return std::max(a(x, y), -b(x, y)); };
}

Shape Intersect(Shape a, Shape b) {
  return [a, b](double x, double y) { return std::max(a(x, y), b(x, y)); };
}

Shape AngleRange(double cx, double cy, double from, double to) {
  return [=](double x, double y) {
    double angle = std::atan2(x - cx, cy - y) * 180.0 / kPi;  // clockwise from up
    if (angle < from) angle += 360.0;
    bool inside = angle >= from && angle <= to;
    return inside ? -1.0 : 1.0;
  };
}

Canvas::Canvas(int width, int height)
    : w_(width), h_(height), r_(static_cast<std::size_t>(width) * height, 0.0),
      g_(r_.size(), 0.0), b_(r_.size(), 0.0), a_(r_.size(), 0.0) {}

void Canvas::Fill(const Shape& shape, const Paint& paint, double opacity) {
  for (int y = 0; y < h_; ++y) {
    for (int x = 0; x < w_; ++x) {
      int inside = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (shape(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) < 0) ++inside;
      if (inside == 0) continue;
      double a = opacity * inside / (kSamples * kSamples);
      Colour c = paint(x + 0.5, y + 0.5);
      std::size_t i = static_cast<std::size_t>(y) * w_ + x;
      r_[i] = c.r * a + r_[i] * (1 - a);
      g_[i] = c.g * a + g_[i] * (1 - a);
      b_[i] = c.b * a + b_[i] * (1 - a);
      a_[i] = a + a_[i] * (1 - a);
    }
  }
}

void Canvas::Clear(Colour colour) {
  std::fill(r_.begin(), r_.end(), colour.r);
  std::fill(g_.begin(), g_.end(), colour.g);
  std::fill(b_.begin(), b_.end(), colour.b);
  std::fill(a_.begin(), a_.end(), 1.0);
}

Colour Canvas::ColourAt(int x, int y) const {
  std::size_t i = static_cast<std::size_t>(y) * w_ + x;
  double a = a_[i];
  if (a <= 0) return {};
  return {r_[i] / a, g_[i] / a, b_[i] / a};
}

double Canvas::AlphaAt(int x, int y) const { return a_[static_cast<std::size_t>(y) * w_ + x]; }

std::string OpaqueXpm(const std::string& name, const Canvas& c) {
  Pixels px;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) px.push_back(Pack(c.ColourAt(x, y)));
  return WriteXpm(name, c.width(), c.height(), px);
}

std::string MaskedXpm(const std::string& name, const Canvas& c) {
  Pixels px;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      px.push_back(c.AlphaAt(x, y) >= 0.5 ? Pack(c.ColourAt(x, y)) : -1);
  return WriteXpm(name, c.width(), c.height(), px);
}

std::string SymbolColourXpm(const std::string& name, const Canvas& c, Colour fallback) {
  Pixels px;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      px.push_back(Pack(c.AlphaAt(x, y) > 0 ? c.ColourAt(x, y) : fallback));
  return WriteXpm(name, c.width(), c.height(), px);
}

std::string SymbolMaskXpm(const std::string& name, const Canvas& c) {
  Pixels px;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      int grey = Byte(c.AlphaAt(x, y) * 255.0);
      px.push_back((grey << 16) | (grey << 8) | grey);
    }
  return WriteXpm(name, c.width(), c.height(), px);
}

}  // namespace pic

bool pic::WritePng(const std::string& path, const Canvas& c) {
  std::vector<unsigned char> rgba;
  rgba.reserve(static_cast<std::size_t>(c.width()) * c.height() * 4);
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const int packed = Pack(c.ColourAt(x, y));
      rgba.push_back(static_cast<unsigned char>(packed >> 16));
      rgba.push_back(static_cast<unsigned char>(packed >> 8));
      rgba.push_back(static_cast<unsigned char>(packed));
      rgba.push_back(static_cast<unsigned char>(Byte(c.AlphaAt(x, y) * 255.0)));
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(c.width());
  image.height = static_cast<png_uint_32>(c.height());
  image.format = PNG_FORMAT_RGBA;
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}
