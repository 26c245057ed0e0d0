// Draws every picture of the program and writes each as an XPM file into the folder
// given on the command line (resources/). Run it through the build target
// "sv_pictures" after changing a drawing; the XPM files are kept in the tree. With
// --icons it draws the program icon as PNG files in the desktop's icon sizes instead
// (made at build time, installed with the program).
//
// One style for all: flat shapes with soft anti-aliased edges, a dark slate ink for the
// symbols, a teal accent for Play and the icon, a muted red for Quit. Backgrounds and
// thumbs are grey on a base colour in their first pixel, so the program can recolour
// them to the desktop's button colour.
#include <cstdio>
#include <string>

#include "raster.h"

using namespace pic;

namespace {

const Colour kBase = Rgb(0xDCDCDC);  // first pixel of backgrounds and thumbs
const Colour kInk = Rgb(0x34404C);
const Colour kTeal = Rgb(0x1E8C93);
const Colour kRed = Rgb(0xC0392B);

std::string g_outdir;
int g_failures = 0;

void Write(const std::string& name, const std::string& text) {
  std::string path = g_outdir + "/" + name + ".xpm";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
    std::fprintf(stderr, "make_pictures: cannot write '%s'\n", path.c_str());
    ++g_failures;
  }
  if (f != nullptr) std::fclose(f);
}

// A symbol and its mask, from one drawing.
void WriteSymbol(const std::string& name, const Canvas& c) {
  Write(name, SymbolColourXpm(name, c, kInk));
  Write(name + "_mask", SymbolMaskXpm(name + "_mask", c));
}

// ---- Push-button backgrounds, 48 x 48 --------------------------------------------------
void ButtonBackgrounds() {
  Canvas up(48, 48);
  up.Clear(kBase);
  up.Fill(RoundRect(1, 1.6, 47, 47.4, 7), Rgb(0x9C9C9C));  // a soft lower edge
  up.Fill(RoundRect(1, 1, 47, 47, 7), Rgb(0xB0B0B0));      // border
  up.Fill(RoundRect(2, 2, 46, 46, 6), VerticalGradient(2, Rgb(0xF9F9F9), 46, Rgb(0xE6E6E6)));
  Write("button_up", OpaqueXpm("button_up", up));

  Canvas down(48, 48);
  down.Clear(kBase);
  down.Fill(RoundRect(1, 1, 47, 47, 7), Rgb(0x9A9A9A));
  down.Fill(RoundRect(2, 2, 46, 46, 6), VerticalGradient(2, Rgb(0xBDBDBD), 12, Rgb(0xCDCDCD)));
  Write("button_down", OpaqueXpm("button_down", down));
}

// ---- Transport symbols, 16 x 16 --------------------------------------------------------
void TransportSymbols() {
  {
    Canvas c(16, 16);
    Shape ring = Subtract(Outline(Circle(8, 8.6, 5.4), 1.1), AngleRange(8, 8.6, -42, 42));
    c.Fill(Union(ring, Segment(8, 2.2, 8, 8, 1.1)), kRed);
    WriteSymbol("sym_quit", c);
  }
  {
    Canvas c(16, 16);
    c.Fill(RoundRect(3, 3.2, 5.2, 12.8, 0.8), kInk);
    c.Fill(Polygon({{12.4, 4.3}, {12.4, 11.7}, {6.9, 8}}, 0.8), kInk);
    WriteSymbol("sym_prev", c);
  }
  {
    Canvas c(16, 16);
    c.Fill(Polygon({{5, 3.6}, {5, 12.4}, {12.2, 8}}, 0.9), kTeal);
    WriteSymbol("sym_play", c);
  }
  {
    Canvas c(16, 16);
    c.Fill(Union(RoundRect(4, 3.2, 7, 12.8, 0.9), RoundRect(9, 3.2, 12, 12.8, 0.9)), kInk);
    WriteSymbol("sym_pause", c);
  }
  {
    Canvas c(16, 16);
    c.Fill(RoundRect(3.6, 3.6, 12.4, 12.4, 1.6), kInk);
    WriteSymbol("sym_stop", c);
  }
  {
    Canvas c(16, 16);
    c.Fill(RoundRect(10.8, 3.2, 13, 12.8, 0.8), kInk);
    c.Fill(Polygon({{3.6, 4.3}, {3.6, 11.7}, {9.1, 8}}, 0.8), kInk);
    WriteSymbol("sym_next", c);
  }
}

// ---- List-view symbols, 20 x 18 --------------------------------------------------------
void ListSymbols() {
  {
    Canvas c(20, 18);  // player info: an "i" in a ring
    c.Fill(Outline(Circle(10, 9, 7), 0.8), kInk);
    c.Fill(Union(Circle(10, 5.4, 1.25), RoundRect(9, 7.6, 11, 13, 0.6)), kInk);
    WriteSymbol("list_playerinfo", c);
  }
  {
    Canvas c(20, 18);  // song list: three bulleted rows
    for (double y : {4.0, 9.0, 14.0})
      c.Fill(Union(Circle(3.6, y, 1.5), RoundRect(6.8, y - 1, 17.5, y + 1, 1)), kInk);
    WriteSymbol("list_songlist", c);
  }
  {
    Canvas c(20, 18);  // loaded songs: an arrow into a tray
    Shape tray = Union(Union(Segment(3, 11, 3, 15.6, 1), Segment(3, 15.6, 17, 15.6, 1)),
                       Segment(17, 15.6, 17, 11, 1));
    c.Fill(tray, kInk);
    c.Fill(Union(Segment(10, 1.8, 10, 9, 1.1), Polygon({{6.6, 8.2}, {13.4, 8.2}, {10, 12}}, 0.6)),
           kTeal);
    WriteSymbol("list_loaded", c);
  }
  {
    Canvas c(20, 18);  // song info: a note
    Shape note = Union(Ellipse(7.4, 13.4, 3.3, 2.5), RoundRect(9.4, 2.6, 11, 13.4, 0.5));
    note = Union(note, Polygon({{10.6, 2.8}, {15.2, 6.2}, {15.2, 8.8}, {10.6, 6}}, 0.3));
    c.Fill(note, kInk);
    WriteSymbol("list_songinfo", c);
  }
}

// ---- Equalizer symbols, 16 x 16 --------------------------------------------------------
Shape Arrow(double x0, double x1, double y) {  // a horizontal arrow pointing at x1
  double dir = x1 > x0 ? 1 : -1;
  double back = x1 - dir * 4.6;
  return Union(Segment(x0, y, back, y, 1.05),
               Polygon({{x1 - dir * 0.6, y}, {back, y - 4.2}, {back, y + 4.2}}, 0.5));
}

void EqualizerSymbols() {
  const Shape minus = RoundRect(2.5, 6.9, 13.5, 9.1, 1.1);
  {
    Canvas c(16, 16);
    c.Fill(minus, kInk);
    WriteSymbol("eq_lower", c);
  }
  {
    Canvas c(16, 16);
    c.Fill(Union(minus, RoundRect(6.9, 2.5, 9.1, 13.5, 1.1)), kInk);
    WriteSymbol("eq_raise", c);
  }
  {
    Canvas c(16, 16);  // flatten: three band sliders with their knobs level
    for (double x : {3.5, 8.0, 12.5}) {
      c.Fill(Segment(x, 2, x, 14, 0.5), kInk, 0.45);
      c.Fill(RoundRect(x - 2, 6.5, x + 2, 9.5, 1), kInk);
    }
    WriteSymbol("eq_flatten", c);
  }
  {
    Canvas c(16, 16);  // copy: two sheets
    Shape front = RoundRect(6, 5, 14, 14.5, 1.5);
    c.Fill(Subtract(Outline(RoundRect(2, 1.5, 10, 11, 1.5), 0.75), RoundRect(5, 4, 15, 15.5, 2)),
           kInk);
    c.Fill(Outline(front, 0.75), kInk);
    WriteSymbol("eq_copy", c);
  }
  {
    Canvas c(16, 16);  // paste: a clipboard
    c.Fill(Outline(RoundRect(2.8, 3.2, 13.2, 14.8, 1.5), 0.8), kInk);
    c.Fill(RoundRect(5.4, 1.4, 10.6, 5, 1), kInk);
    c.Fill(Union(Segment(5.8, 8.6, 10.2, 8.6, 0.65), Segment(5.8, 11.4, 10.2, 11.4, 0.65)), kInk);
    WriteSymbol("eq_paste", c);
  }
  {
    Canvas c(16, 16);  // reset: a turning arrow
    c.Fill(Subtract(Outline(Circle(8, 8.8, 5), 1.1), AngleRange(8, 8.8, 0, 50)), kInk);
    c.Fill(Polygon({{7.2, 1.3}, {7.2, 6.3}, {10.8, 3.8}}, 0.4), kInk);
    WriteSymbol("eq_reset", c);
  }
  {
    Canvas c(16, 16);
    c.Fill(Arrow(13.6, 2.2, 8), kInk);
    WriteSymbol("eq_shiftleft", c);
  }
  {
    Canvas c(16, 16);
    c.Fill(Arrow(2.4, 13.8, 8), kInk);
    WriteSymbol("eq_shiftright", c);
  }
  {
    Canvas c(16, 16);  // mirror: arrows away from the 0 dB line
    c.Fill(Segment(1.5, 8, 14.5, 8, 0.55), kInk, 0.55);
    c.Fill(Union(Polygon({{8, 1.4}, {4.6, 5}, {11.4, 5}}, 0.4), Segment(8, 4, 8, 6.2, 0.9)), kInk);
    c.Fill(Union(Polygon({{8, 14.6}, {4.6, 11}, {11.4, 11}}, 0.4), Segment(8, 9.8, 8, 12, 0.9)),
           kInk);
    WriteSymbol("eq_mirror", c);
  }
}

// ---- Slider thumbs, 17 x 18 -------------------------------------------------------------
void Thumb(const char* name, Colour border, Colour top, Colour bottom, Colour dot) {
  Canvas c(17, 18);
  c.Clear(kBase);
  c.Fill(Circle(8.5, 9, 7.7), border);
  c.Fill(Circle(8.5, 9, 6.7), VerticalGradient(2.3, top, 15.7, bottom));
  c.Fill(Circle(8.5, 9, 1.7), dot);
  Write(name, OpaqueXpm(name, c));
}

// ---- Program icon: 32 x 32 in the program, any size for the desktop --------------------
// The icon drawn on a size x size canvas: the 32 x 32 drawing scaled by size / 32.
Canvas DrawAppIcon(int size) {
  const double k = size / 32.0;
  Canvas c(size, size);
  c.Fill(RoundRect(1 * k, 1 * k, 31 * k, 31 * k, 7 * k),
         VerticalGradient(1 * k, Rgb(0x34BDB1), 31 * k, Rgb(0x17747B)));
  Shape notes = Union(Ellipse(11 * k, 22.5 * k, 3.6 * k, 2.7 * k),
                      Ellipse(21.6 * k, 20.5 * k, 3.6 * k, 2.7 * k));
  notes = Union(notes, RoundRect(13.1 * k, 8.6 * k, 14.7 * k, 22.5 * k, 0.5 * k));
  notes = Union(notes, RoundRect(23.7 * k, 6.6 * k, 25.3 * k, 20.5 * k, 0.5 * k));
  notes = Union(notes, Polygon({{13.1 * k, 8.6 * k}, {25.3 * k, 6.6 * k}, {25.3 * k, 10.2 * k},
                                {13.1 * k, 12.2 * k}}));
  c.Fill(notes, Rgb(0xFFFFFF));
  return c;
}

void AppIcon() { Write("app_icon", MaskedXpm("app_icon", DrawAppIcon(32))); }

// The desktop's icons: sonivar_<size>.png for the sizes of the hicolor theme.
void DesktopIcons() {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    std::string path = g_outdir + "/sonivar_" + std::to_string(size) + ".png";
    if (!WritePng(path, DrawAppIcon(size))) {
      std::fprintf(stderr, "make_pictures: cannot write '%s'\n", path.c_str());
      ++g_failures;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // make_pictures FOLDER: the program's XPM pictures; make_pictures --icons FOLDER: the
  // desktop's PNG icons.
  const bool icons = argc == 3 && std::string(argv[1]) == "--icons";
  if (argc != 2 && !icons) {
    std::fprintf(stderr, "usage: make_pictures [--icons] <output folder>\n");
    return 2;
  }
  g_outdir = argv[argc - 1];
  if (icons) {
    DesktopIcons();
    return g_failures == 0 ? 0 : 1;
  }
  ButtonBackgrounds();
  TransportSymbols();
  ListSymbols();
  EqualizerSymbols();
  Thumb("thumb", Rgb(0x8E8E8E), Rgb(0xFAFAFA), Rgb(0xE2E2E2), Rgb(0x6F7B87));
  Thumb("thumb_alt", Rgb(0x3D7CC9), Rgb(0xDDEBFF), Rgb(0xB4D0F6), Rgb(0x2C64B0));
  AppIcon();
  return g_failures == 0 ? 0 : 1;
}
