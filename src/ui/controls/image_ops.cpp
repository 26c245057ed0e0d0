/*
 * Checks wxImage arguments and hands their raw buffers to the pixel arithmetic, with results
 * written into a separate image so that the arguments stay unchanged. A failed check is logged and
 * gives an invalid image, except that a blend returns a copy of its background when that one is
 * valid.
 */
#include "ui/controls/image_ops.h"

#include "platform/log.h"
#include "ui/controls/pixel_ops.h"

namespace {

pixels::Rgb ToRgb(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }

}  // namespace

wxImage RecolourImage(const wxImage& image, const wxColour& target) {
  if (!image.IsOk() || image.GetWidth() < 1 || image.GetHeight() < 1) {
    svLog("RecolourImage empty image");
    return wxImage();
  }
  wxColour source(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
  return RecolourImage(image, source, target);
}

wxImage RecolourImage(const wxImage& image, const wxColour& source, const wxColour& target) {
  if (!image.IsOk()) {
    svLog("RecolourImage empty image");
    return wxImage();
  }
  // Assignment would share the pixel buffer, and the writes below would reach the caller's image.
  wxImage out = image.Copy();
  pixels::Rgb keep{out.GetMaskRed(), out.GetMaskGreen(), out.GetMaskBlue()};
  std::size_t count = static_cast<std::size_t>(out.GetWidth()) * out.GetHeight();
  // Per channel, source 100 and target 200 turn 50 into 100 and 150 into 200 + 50 * 55 / 155 =
  // 217.
  pixels::RecolourRgb(image.GetData(), out.GetData(), count, ToRgb(source), ToRgb(target),
                      out.HasMask() ? &keep : nullptr);
  return out;
}

wxImage BlendImage(const wxImage& background, const wxImage& foreground, const wxImage& mask,
                   int x, int y) {
  if (!background.IsOk() || !foreground.IsOk() || !mask.IsOk()) {
    svLog("BlendImage empty image");
    return background.IsOk() ? background.Copy() : wxImage();
  }
  wxImage out = background.Copy();
  pixels::BlendRgb(out.GetData(), out.GetWidth(), out.GetHeight(), foreground.GetData(),
                   foreground.GetWidth(), foreground.GetHeight(), mask.GetData(), mask.GetWidth(),
                   mask.GetHeight(), x, y);
  return out;
}

wxImage FillImage(int width, int height, const wxColour& colour) {
  // Sizes below 1 become 1; clearing is skipped because SetRGB covers every pixel.
  wxImage out(width > 0 ? width : 1, height > 0 ? height : 1, false);
  out.SetRGB(wxRect(0, 0, out.GetWidth(), out.GetHeight()), colour.Red(), colour.Green(),
             colour.Blue());
  return out;
}
