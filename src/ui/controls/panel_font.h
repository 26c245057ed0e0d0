// The look of the fixed-layout panels: their font, their colour and compact choosers.
#pragma once

#include <wx/font.h>

class wxWindow;

// GTK's default font is larger than the fixed pixel layout of the panels: every panel
// uses this smaller font, the desktop's face sized so that a line of text is at most
// kPanelFontPixels high, whatever the screen's resolution setting. The gallery test
// checks that every text of the main-window layout stays clear of its neighbours.
inline constexpr int kPanelFontPixels = 11;
wxFont PanelFont();

// Makes a window a panel of the fixed layout: the panel font (inherited by the controls
// made on it afterwards) and the system's button-face colour as its background, the
// colour the custom controls are drawn on. The first call also makes read-only combo
// boxes compact enough for their 20-pixel places (GTK pads them for a larger font).
void SetupPanel(wxWindow* panel);
