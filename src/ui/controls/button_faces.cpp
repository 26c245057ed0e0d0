/*
 * Recolours the two button backgrounds once, then makes each button by blending its symbol through
 * a mask into both and handing the finished bitmaps to a new PushButton.
 */
#include "ui/controls/button_faces.h"

#include <wx/settings.h>

#include "ui/controls/image_ops.h"
#include "ui/controls/push_button.h"

ButtonBackgrounds LoadButtonBackgrounds() {
  wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  return {RecolourImage(wxImage(BUTTON_UP), face), RecolourImage(wxImage(BUTTON_DOWN), face)};
}

PushButton* MakeSymbolButton(wxWindow* parent, int id, const wxPoint& pos,
                             const ButtonBackgrounds& backgrounds, const Symbol& symbol) {
  wxImage picture(symbol.picture), mask(symbol.mask);
  // Integer division puts an odd spare pixel on the right: 50 - 21 = 29 gives x = 14.
  const int x = (backgrounds.up.GetWidth() - picture.GetWidth()) / 2;
  const int y = (backgrounds.up.GetHeight() - picture.GetHeight()) / 2;
  wxBitmap up(BlendImage(backgrounds.up, picture, mask, x, y));
  wxBitmap down(BlendImage(backgrounds.down, picture, mask, x + 1, y + 1));
  return new PushButton(parent, id, pos, wxSize(kPushButtonWidth, kPushButtonHeight), up, down,
                        true);
}
