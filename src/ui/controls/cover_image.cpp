/*
 * Scales a picture once, when it is set, and keeps only the resulting bitmap for painting. Whether
 * that bitmap is valid is the one record of having a picture.
 */
#include "ui/controls/cover_image.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <cstdint>

CoverImage::CoverImage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE), size_(size) {
  // wxAutoBufferedPaintDC needs this style; nothing erases the background beforehand, so OnPaint
  // clears it.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CoverImage::OnPaint, this);
}

void CoverImage::SetPicture(const wxImage& picture) {
  if (!picture.IsOk() || picture.GetWidth() <= 0 || picture.GetHeight() <= 0 || size_.x <= 0 ||
      size_.y <= 0) {
    ClearPicture();
    return;
  }
  // The larger scale that still fits both ways: width / w against height / h, compared
  // as 64-bit products.
  const int64_t w = picture.GetWidth(), h = picture.GetHeight();
  int width = size_.x, height = size_.y;
  // True when the height limits. A 300 x 200 picture in a 100 x 100 box compares 20000 with 30000,
  // so it becomes 100 x 66. The minimum of 1 keeps a very thin picture from rounding to 0.
  if (int64_t{size_.x} * h > int64_t{size_.y} * w)
    width = static_cast<int>(std::max<int64_t>(1, w * size_.y / h));
  else
    height = static_cast<int>(std::max<int64_t>(1, h * size_.x / w));
  shown_ = wxBitmap(picture.Scale(width, height, wxIMAGE_QUALITY_HIGH));
  Refresh();
}

void CoverImage::ClearPicture() {
  shown_ = wxBitmap();
  Refresh();
}

void CoverImage::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  if (!HasPicture()) return;
  const wxSize client = GetClientSize();
  dc.DrawBitmap(shown_, (client.x - shown_.GetWidth()) / 2, (client.y - shown_.GetHeight()) / 2,
                true);
}
