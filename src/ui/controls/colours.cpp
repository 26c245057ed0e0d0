/*
 * Builds each colour set on its first call and keeps it in a function-local static, so later
 * changes to the system's colours are not picked up.
 */
#include "ui/controls/colours.h"

#include <wx/settings.h>

namespace {

ColourPair Pair(const wxColour& brush, const wxColour& pen) {
  return {brush, wxBrush(brush), wxPen(pen)};
}

ColourPair SystemPair(wxSystemColour which) {
  wxColour c = wxSystemSettings::GetColour(which);
  return Pair(c, c);
}

}  // namespace

const ColourSet& NormalColours() {
  static const ColourSet set{SystemPair(wxSYS_COLOUR_BTNHIGHLIGHT),
                             SystemPair(wxSYS_COLOUR_BTNFACE),
                             SystemPair(wxSYS_COLOUR_BTNSHADOW)};
  return set;
}

// Fixed colours, whatever the theme; only dark has a pen (black) that differs from its brush.
const ColourSet& SelectedColours() {
  static const ColourSet set{Pair(wxColour(204, 204, 255), wxColour(204, 204, 255)),
                             Pair(wxColour(200, 200, 214), wxColour(200, 200, 214)),
                             Pair(wxColour(148, 148, 170), wxColour(0, 0, 0))};
  return set;
}
