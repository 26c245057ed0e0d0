// An image slider: a groove with tick marks and a thumb picture, horizontal or vertical
// (maximum at the top). Its drawing is rebuilt from its client size whenever it is
// resized, so a slider laid out to stretch keeps its value.
#pragma once

#include <wx/bitmap.h>
#include <wx/slider.h>
#include <wx/window.h>

class ImageSlider : public wxWindow {
 public:
  // Style: wxSL_HORIZONTAL or wxSL_VERTICAL, plus kAltThumb for the alternative thumb.
  static constexpr long kAltThumb = 0x8000;

  ImageSlider(wxWindow* parent, wxWindowID id, int value, int minimum, int maximum,
              const wxPoint& pos, const wxSize& size, long style = wxSL_HORIZONTAL,
              const wxValidator& validator = wxDefaultValidator, const wxString& name = "panel");

  int GetValue() const { return value_; }
  // Clamps to the range and moves the thumb; sends no event; ignored while dragging.
  void SetValue(int value);
  bool Enable(bool enable = true) override;  // repaints (a disabled slider is faded)

  bool IsVertical() const { return vertical_; }
  int GetMin() const { return min_; }
  int GetMax() const { return max_; }
  // The thumb's travel in pixels and its place on it (0 at the left or bottom end).
  int PixelRange() const { return pixrange_; }
  int ThumbPosition() const { return pos_; }
  // The thumb's rectangle in client coordinates.
  wxRect ThumbRect() const;
  bool IsDragging() const { return dragging_; }

  bool AcceptsFocus() const override { return false; }

 private:
  void Rebuild();
  int ValueFromPosition(int pos) const;
  int PositionFromValue(int value) const;
  int Clamp(int pos) const { return pos < 0 ? 0 : (pos > pixrange_ ? pixrange_ : pos); }
  void Moved(int oldpos);
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnDoubleClick(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);

  bool vertical_;
  bool altthumb_;
  int min_, max_;
  int value_;
  // The drawing, made from the client size.
  wxBitmap background_, backgroundoff_, thumb_, thumboff_;
  int thumbw_ = 1, thumbh_ = 1;
  int centre_ = 0;
  int pixrange_ = 0;
  int pos_ = 0;
  // Dragging.
  bool dragging_ = false;
  int startpos_ = 0;
  wxPoint click_;
};
