// A tiny anti-aliased rasteriser for the picture generator: shapes are signed distance
// functions (negative inside), painted with 8 x 8 supersampling onto a premultiplied
// RGBA canvas, and written out as XPM text.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pic {

struct Colour {
  double r = 0, g = 0, b = 0;  // 0..255
};
Colour Rgb(int hex);  // 0xRRGGBB
Colour Mix(Colour a, Colour b, double t);  // a + (b - a) * t

// A shape: the signed distance of a point from its outline, negative inside.
using Shape = std::function<double(double x, double y)>;
// A paint: the colour at a point (gradients); Solid() for a single colour.
using Paint = std::function<Colour(double x, double y)>;
Paint Solid(Colour c);
Paint VerticalGradient(double y0, Colour top, double y1, Colour bottom);

Shape RoundRect(double x0, double y0, double x1, double y1, double radius);
Shape Circle(double cx, double cy, double radius);
Shape Ellipse(double cx, double cy, double rx, double ry);
// A convex or concave polygon; its corners are rounded by radius (the outline grows
// by radius, so give the points already inset).
Shape Polygon(std::vector<std::pair<double, double>> points, double radius = 0);
// A stroke of half-width hw from (x0, y0) to (x1, y1) with round caps.
Shape Segment(double x0, double y0, double x1, double y1, double hw);
// The outline of a shape as a band of half-width hw around it.
Shape Outline(Shape s, double hw);
Shape Union(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
// The points whose angle around (cx, cy), in degrees clockwise from straight up, lies
// in [from, to]; intersect it with a ring to make an arc.
Shape AngleRange(double cx, double cy, double from, double to);

class Canvas {
 public:
  Canvas(int width, int height);
  int width() const { return w_; }
  int height() const { return h_; }
  // Paints the shape over what is there, with the paint's colour and the given opacity.
  void Fill(const Shape& shape, const Paint& paint, double opacity = 1.0);
  void Fill(const Shape& shape, Colour colour, double opacity = 1.0) {
    Fill(shape, Solid(colour), opacity);
  }
  // Covers the whole canvas with an opaque colour.
  void Clear(Colour colour);
  // The pixel's colour (premultiplied by its coverage removed) and its coverage 0..1.
  Colour ColourAt(int x, int y) const;
  double AlphaAt(int x, int y) const;

 private:
  int w_, h_;
  std::vector<double> r_, g_, b_, a_;  // premultiplied
};

// XPM text of an opaque picture (coverage ignored).
std::string OpaqueXpm(const std::string& name, const Canvas& c);
// XPM text of a picture whose uncovered pixels are transparent ("None"); pixels are
// opaque from half coverage up.
std::string MaskedXpm(const std::string& name, const Canvas& c);
// A symbol for blending: its colour picture (every pixel fully coloured, uncovered
// pixels in the fallback colour) and its mask (grey levels = coverage).
std::string SymbolColourXpm(const std::string& name, const Canvas& c, Colour fallback);
std::string SymbolMaskXpm(const std::string& name, const Canvas& c);
// Writes the canvas as an 8-bit RGBA PNG file (coverage as alpha); false on failure.
bool WritePng(const std::string& path, const Canvas& c);

}  // namespace pic
