#include "ui/controls/image_slider.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <cstdint>

#include "resources/pictures.h"
#include "ui/controls/colours.h"
#include "ui/controls/image_ops.h"

namespace {

constexpr int kVerticalTicks = 10;    // intervals: 11 ticks
constexpr int kHorizontalTicks = 40;  // intervals: 41 ticks

// The picture faded halfway into the colour, for the disabled look.
wxImage Faded(const wxImage& image, const wxColour& into) {
  wxImage back = FillImage(image.GetWidth(), image.GetHeight(), into);
  wxImage half = FillImage(image.GetWidth(), image.GetHeight(), wxColour(140, 140, 140));
  return BlendImage(back, image, half, 0, 0);
}

void SetPixel(wxImage& image, int x, int y, const wxColour& c) {
  if (x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight())
    image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
}

}  // namespace

ImageSlider::ImageSlider(wxWindow* parent, wxWindowID id, int value, int minimum, int maximum,
                         const wxPoint& pos, const wxSize& size, long style,
                         const wxValidator& validator, const wxString& name)
    : vertical_((style & wxSL_VERTICAL) != 0),
      altthumb_((style & kAltThumb) != 0),
      min_(minimum),
      max_(maximum > minimum ? maximum : minimum),
      value_(std::clamp(value, min_, max_)) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  wxSize atleast(std::max(size.x, 1), std::max(size.y, 1));
  Create(parent, id, pos, atleast, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, name);
  SetValidator(validator);
  SetMinSize(wxSize(1, 1));
  Rebuild();
  Bind(wxEVT_PAINT, &ImageSlider::OnPaint, this);
  Bind(wxEVT_SIZE, &ImageSlider::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &ImageSlider::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &ImageSlider::OnLeftUp, this);
  Bind(wxEVT_MOTION, &ImageSlider::OnMotion, this);
  Bind(wxEVT_LEFT_DCLICK, &ImageSlider::OnDoubleClick, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &ImageSlider::OnCaptureLost, this);
}

void ImageSlider::SetValue(int value) {
  if (dragging_) return;
  value_ = std::clamp(value, min_, max_);
  pos_ = PositionFromValue(value_);
  Refresh();
}

bool ImageSlider::Enable(bool enable) {
  if (!enable && dragging_) {
    dragging_ = false;
    if (HasCapture()) ReleaseMouse();
  }
  bool changed = wxWindow::Enable(enable);
  Refresh();
  return changed;
}

wxRect ImageSlider::ThumbRect() const {
  if (vertical_) return wxRect(centre_ - thumbw_ / 2, pixrange_ - pos_, thumbw_, thumbh_);
  return wxRect(pos_, centre_ - thumbh_ / 2, thumbw_, thumbh_);
}

// Value and position convert in 64 bits; a travel of 0 pixels (a slider squeezed to less
// than its thumb) or an empty range has one position and keeps the value as it is.
int ImageSlider::ValueFromPosition(int pos) const {
  if (pixrange_ <= 0) return value_;
  return min_ + static_cast<int>(static_cast<int64_t>(pos) * (max_ - min_) / pixrange_);
}

int ImageSlider::PositionFromValue(int value) const {
  if (max_ <= min_) return 0;
  return Clamp(static_cast<int>(static_cast<int64_t>(pixrange_) * (value - min_) / (max_ - min_)));
}

void ImageSlider::Rebuild() {
  const ColourSet& colours = NormalColours();
  const wxColour& medium = colours.medium.colour;
  wxSize client = GetClientSize();
  const int w = std::max(client.x, 1), h = std::max(client.y, 1);

  wxImage thumb = RecolourImage(wxImage(altthumb_ ? THUMB_ALT : THUMB), medium);
  thumbw_ = thumb.GetWidth();
  thumbh_ = thumb.GetHeight();
  thumb_ = wxBitmap(thumb);
  thumboff_ = wxBitmap(Faded(thumb, medium));

  const int halfw = thumbw_ / 2, halfh = thumbh_ / 2;
  centre_ = vertical_ ? w / 2 : h / 2;
  pixrange_ = std::max(0, vertical_ ? h - 1 - halfh - halfh : w - 1 - halfw - halfw);

  // The groove is a light line along the centre, from half a thumb in to the far end,
  // with a dark line one pixel to its right (vertical) or below it (horizontal); each
  // tick is a light line with a dark one beside it, the two end ticks longer.
  wxImage back = FillImage(w, h, medium);
  const wxColour& light = colours.light.colour;
  const wxColour& dark = colours.dark.colour;
  const int ticks = vertical_ ? kVerticalTicks : kHorizontalTicks;
  for (int t = vertical_ ? halfh : halfw; t < (vertical_ ? h : w); ++t) {
    if (vertical_) {
      SetPixel(back, centre_, t, light);
      SetPixel(back, centre_ + 1, t, dark);
    } else {
      SetPixel(back, t, centre_, light);
      SetPixel(back, t, centre_ + 1, dark);
    }
  }
  for (int k = 0; k <= ticks; ++k) {
    const int at = static_cast<int>(static_cast<int64_t>(pixrange_) * k / ticks);
    const int len = (k == 0 || k == ticks) ? 5 : 3;
    for (int i = 0; i < len; ++i) {
      if (vertical_) {  // left of the groove; the maximum is at the top
        int y = halfh + pixrange_ - at, x = centre_ - 3 - i;
        SetPixel(back, x, y, light);
        SetPixel(back, x, y + 1, dark);
      } else {  // above the groove
        int x = halfw + at, y = centre_ - 4 - i;
        SetPixel(back, x, y, light);
        SetPixel(back, x + 1, y, dark);
      }
    }
  }
  background_ = wxBitmap(back);
  backgroundoff_ = wxBitmap(Faded(back, medium));
  pos_ = PositionFromValue(value_);
}

void ImageSlider::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const bool on = IsEnabled();
  dc.DrawBitmap(on ? background_ : backgroundoff_, 0, 0, false);
  wxRect r = ThumbRect();
  dc.DrawBitmap(on ? thumb_ : thumboff_, r.x, r.y, false);
}

void ImageSlider::OnSize(wxSizeEvent& event) {
  Rebuild();
  Refresh();
  event.Skip();
}

void ImageSlider::OnLeftDown(wxMouseEvent& event) {
  if (!IsEnabled() || dragging_) return;
  const int oldpos = pos_;
  const wxPoint p = event.GetPosition();
  const int half = vertical_ ? thumbh_ / 2 : thumbw_ / 2;
  const int pointed = Clamp(vertical_ ? half + pixrange_ - p.y : p.x - half);
  // Far from the thumb the thumb jumps to the pointer; on it, the user grabbed it.
  if (std::abs(pointed - pos_) > half) pos_ = pointed;
  click_ = p;
  startpos_ = pos_;
  dragging_ = true;
  if (!HasCapture()) CaptureMouse();
  Moved(oldpos);
}

void ImageSlider::OnLeftUp(wxMouseEvent&) {
  if (!dragging_) return;
  dragging_ = false;
  if (HasCapture()) ReleaseMouse();
}

void ImageSlider::OnMotion(wxMouseEvent& event) {
  if (!dragging_ || !event.LeftIsDown()) return;
  const int oldpos = pos_;
  const wxPoint p = event.GetPosition();
  pos_ = Clamp(startpos_ + (vertical_ ? click_.y - p.y : p.x - click_.x));
  Moved(oldpos);
}

void ImageSlider::OnDoubleClick(wxMouseEvent&) {
  if (!IsEnabled()) return;
  // The parent applies the current value again.
  wxCommandEvent again(wxEVT_SLIDER, GetId());
  again.SetInt(-1);
  again.SetEventObject(this);
  HandleWindowEvent(again);
}

void ImageSlider::OnCaptureLost(wxMouseCaptureLostEvent&) { dragging_ = false; }

void ImageSlider::Moved(int oldpos) {
  if (pos_ == oldpos) return;
  value_ = ValueFromPosition(pos_);
  Refresh();
  wxCommandEvent moved(wxEVT_SLIDER, GetId());
  moved.SetInt(pos_);
  moved.SetEventObject(this);
  HandleWindowEvent(moved);
}
