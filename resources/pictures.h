// The program's pictures: XPM data of our own making, drawn by resources/generator.
#pragma once

// One XPM picture: the array of its lines.
using Xpm = const char* const*;

// A button symbol and its alpha mask (grey levels: the red channel is the coverage).
struct Symbol {
  Xpm picture;
  Xpm mask;
};

// The program icon, used for every window (32 x 32, transparent corners).
extern const char* const* const APP_ICON;

// Push-button backgrounds, 48 x 48. Their first pixel is the base colour that the
// program recolours to the desktop's button colour.
extern const Xpm BUTTON_UP;
extern const Xpm BUTTON_DOWN;

// Main-window transport symbols, 16 x 16.
extern const Symbol SYM_QUIT, SYM_PREV, SYM_PLAY, SYM_PAUSE, SYM_STOP, SYM_NEXT;

// List-window view symbols, 20 x 18.
extern const Symbol LIST_PLAYERINFO, LIST_SONGLIST, LIST_LOADED, LIST_SONGINFO;

// Equalizer-window button symbols, 16 x 16.
extern const Symbol EQ_LOWER, EQ_RAISE, EQ_FLATTEN, EQ_COPY, EQ_PASTE, EQ_RESET,
    EQ_SHIFTLEFT, EQ_SHIFTRIGHT, EQ_MIRROR;

// Slider thumbs, 17 x 18, base colour in the first pixel: the ordinary one and the
// alternative one (sliders with the alternative-thumb style).
extern const Xpm THUMB;
extern const Xpm THUMB_ALT;

// Every picture with its name and the size it must have.
struct PictureInfo {
  const char* name;
  Xpm xpm;
  int width;
  int height;
};
extern const PictureInfo kAllPictures[];
extern const int kPictureCount;
