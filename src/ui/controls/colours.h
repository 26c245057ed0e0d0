// The colour set of the custom controls: light, medium and dark, each as a brush, a pen
// and a plain colour, in a normal and a selected variant. Made on first use (after the
// toolkit is up) and kept for the whole run.
#pragma once

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/pen.h>

struct ColourPair {
  wxColour colour;  // the brush's colour
  wxBrush brush;
  wxPen pen;
};

struct ColourSet {
  ColourPair light;   // normal: the system's button highlight
  ColourPair medium;  // normal: the system's button face
  ColourPair dark;    // normal: the system's button shadow
};

const ColourSet& NormalColours();
const ColourSet& SelectedColours();
