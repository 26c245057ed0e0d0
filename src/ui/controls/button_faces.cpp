/*
 * Composes the up and down pictures of a push button once, when the button is made. Both makers
 * only read the background pair, so one pair can serve many buttons; the symbol maker keeps the
 * backgrounds' own size, while the text maker scales them to the button first.
 */
#include "ui/controls/button_faces.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "ui/controls/image_ops.h"
#include "ui/controls/panel_font.h"
#include "ui/controls/push_button.h"

ButtonBackgrounds LoadButtonBackgrounds() {
  wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  return {RecolourImage(wxImage(BUTTON_UP), face), RecolourImage(wxImage(BUTTON_DOWN), face)};
}

PushButton* MakeSymbolButton(wxWindow* parent, int id, const wxPoint& pos,
                             const ButtonBackgrounds& backgrounds, const Symbol& symbol) {
  wxImage picture(symbol.picture), mask(symbol.mask);
  // Centred on the up background's real size, and the down face reuses the offset. Halves round
  // towards zero: a 21 pixel picture on a 50 pixel background starts at 14, leaving 15 on the
  // right.
  const int x = (backgrounds.up.GetWidth() - picture.GetWidth()) / 2;
  const int y = (backgrounds.up.GetHeight() - picture.GetHeight()) / 2;
  wxBitmap up(BlendImage(backgrounds.up, picture, mask, x, y));
  wxBitmap down(BlendImage(backgrounds.down, picture, mask, x + 1, y + 1));
  return new PushButton(parent, id, pos, wxSize(kPushButtonWidth, kPushButtonHeight), up, down,
                        true);
}

namespace {

// The background scaled to size with the text centred on it, moved by shift pixels.
wxBitmap TextFace(const wxImage& background, const wxSize& size, const wxString& text, int shift) {
  wxBitmap face(background.Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH));
  wxMemoryDC dc(face);
  dc.SetFont(PanelFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  const wxSize extent = dc.GetTextExtent(text);
  // A text wider than the face gives a negative start, so it is cut at both ends.
  dc.DrawText(text, (size.x - extent.x) / 2 + shift, (size.y - extent.y) / 2 + shift);
  // The bitmap has to leave the DC before it is handed on for use elsewhere.
  dc.SelectObject(wxNullBitmap);
  return face;
}

}  // namespace

PushButton* MakeTextButton(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                           const ButtonBackgrounds& backgrounds, const wxString& text) {
  auto* button = new PushButton(parent, id, pos, size, TextFace(backgrounds.up, size, text, 0),
                                TextFace(backgrounds.down, size, text, 1), true);
  button->SetDescriptor(text);
  return button;
}
