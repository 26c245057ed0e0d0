// A small picture box (the List window's cover of the current song): it shows a picture
// scaled to fit its size with the picture's proportions kept, centred on the panel's
// colour, or only that colour when it has no picture.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/image.h>

class CoverImage : public wxControl {
 public:
  CoverImage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  // Shows the picture scaled to fit; an image that is not ok clears the box.
  void SetPicture(const wxImage& picture);
  void ClearPicture();
  bool HasPicture() const { return shown_.IsOk(); }
  // The size the picture is drawn at (0 x 0 without a picture).
  wxSize PictureSize() const { return HasPicture() ? shown_.GetSize() : wxSize(0, 0); }

  bool AcceptsFocus() const override { return false; }

 protected:
  wxSize DoGetBestSize() const override { return size_; }

 private:
  void OnPaint(wxPaintEvent& event);

  wxSize size_;
  wxBitmap shown_;
};
