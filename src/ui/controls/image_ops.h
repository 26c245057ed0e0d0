// Image operations of the custom controls, over the toolkit's RGB images.
#pragma once

#include <wx/colour.h>
#include <wx/image.h>

// A new image in which the colour of the image's first pixel becomes target; darker
// shades scale towards black and lighter ones towards white, channel by channel.
wxImage RecolourImage(const wxImage& image, const wxColour& target);
// The same with the source colour given. A picture's mask colour and alpha stay.
wxImage RecolourImage(const wxImage& image, const wxColour& source, const wxColour& target);
// A copy of background with foreground blended in at (x, y), the red channel of mask
// giving the foreground's share of each pixel.
wxImage BlendImage(const wxImage& background, const wxImage& foreground, const wxImage& mask,
                   int x, int y);
// A new image of that size filled with the colour.
wxImage FillImage(int width, int height, const wxColour& colour);
