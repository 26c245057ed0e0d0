// Image push buttons made from a shared background and a symbol: the up face is the up
// background with the symbol blended in at the centre, the down face the down
// background with the symbol one pixel lower and to the right, so it seems pressed in.
#pragma once

#include <wx/image.h>

#include "resources/pictures.h"

class PushButton;
class wxString;
class wxWindow;

struct ButtonBackgrounds {
  wxImage up, down;
};
// The two backgrounds recoloured to the system's button face colour; load them once
// for all the buttons of a window.
ButtonBackgrounds LoadButtonBackgrounds();

inline constexpr int kPushButtonWidth = 50;
inline constexpr int kPushButtonHeight = 48;
// A 50 x 48 push button with the symbol, processing down events.
PushButton* MakeSymbolButton(wxWindow* parent, int id, const wxPoint& pos,
                             const ButtonBackgrounds& backgrounds, const Symbol& symbol);
// A push button of that size with a text on the backgrounds scaled to it, in the panel
// font, one pixel lower and to the right when down; processing down events.
PushButton* MakeTextButton(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                           const ButtonBackgrounds& backgrounds, const wxString& text);
