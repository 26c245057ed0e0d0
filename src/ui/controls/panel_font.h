// The font of the fixed-layout panels.
#pragma once

#include <wx/font.h>

// GTK's default font is larger than the fixed pixel layout of the panels: every panel
// uses this smaller font so that each text fits its place.
wxFont PanelFont();
