/*
 * Compiles the XPM arrays into the program and exposes them in two ways. The named constants hand
 * windows and controls a single picture, or a picture paired with its mask, while the table at the
 * end lists the same arrays by name and size for code that goes through them all. Both hold only
 * pointers, so no picture text is duplicated and the arrays must stay unchanged for as long as the
 * program runs. The header has to be included here, because a const object at namespace scope is
 * private to its source file unless an extern declaration of it was seen first.
 */
#include "resources/pictures.h"

#include "app_icon.xpm"
#include "button_up.xpm"
#include "button_down.xpm"
#include "sym_quit.xpm"
#include "sym_quit_mask.xpm"
#include "sym_prev.xpm"
#include "sym_prev_mask.xpm"
#include "sym_play.xpm"
#include "sym_play_mask.xpm"
#include "sym_pause.xpm"
#include "sym_pause_mask.xpm"
#include "sym_stop.xpm"
#include "sym_stop_mask.xpm"
#include "sym_next.xpm"
#include "sym_next_mask.xpm"
#include "list_playerinfo.xpm"
#include "list_playerinfo_mask.xpm"
#include "list_songlist.xpm"
#include "list_songlist_mask.xpm"
#include "list_loaded.xpm"
#include "list_loaded_mask.xpm"
#include "list_songinfo.xpm"
#include "list_songinfo_mask.xpm"
#include "eq_lower.xpm"
#include "eq_lower_mask.xpm"
#include "eq_raise.xpm"
#include "eq_raise_mask.xpm"
#include "eq_flatten.xpm"
#include "eq_flatten_mask.xpm"
#include "eq_copy.xpm"
#include "eq_copy_mask.xpm"
#include "eq_paste.xpm"
#include "eq_paste_mask.xpm"
#include "eq_reset.xpm"
#include "eq_reset_mask.xpm"
#include "eq_shiftleft.xpm"
#include "eq_shiftleft_mask.xpm"
#include "eq_shiftright.xpm"
#include "eq_shiftright_mask.xpm"
#include "eq_mirror.xpm"
#include "eq_mirror_mask.xpm"
#include "thumb.xpm"
#include "thumb_alt.xpm"

// The pointer itself is const as well as the text, which is the same type as Xpm written out. The
// icon needs no mask picture, since its transparent corners are part of the XPM itself.
const char* const* const APP_ICON = app_icon_xpm;
const Xpm BUTTON_UP = button_up_xpm;
const Xpm BUTTON_DOWN = button_down_xpm;

// Picture first, mask second: both members have the same type, so a swapped pair would compile and
// only show up on screen. A picture and its mask must also have equal sizes, here 16 x 16, so that
// each grey level belongs to the pixel at the same place.
const Symbol SYM_QUIT = {sym_quit_xpm, sym_quit_mask_xpm};
const Symbol SYM_PREV = {sym_prev_xpm, sym_prev_mask_xpm};
const Symbol SYM_PLAY = {sym_play_xpm, sym_play_mask_xpm};
const Symbol SYM_PAUSE = {sym_pause_xpm, sym_pause_mask_xpm};
const Symbol SYM_STOP = {sym_stop_xpm, sym_stop_mask_xpm};
const Symbol SYM_NEXT = {sym_next_xpm, sym_next_mask_xpm};
// These pairs are 20 x 18, unlike the 16 x 16 symbols before and after them.
const Symbol LIST_PLAYERINFO = {list_playerinfo_xpm, list_playerinfo_mask_xpm};
const Symbol LIST_SONGLIST = {list_songlist_xpm, list_songlist_mask_xpm};
const Symbol LIST_LOADED = {list_loaded_xpm, list_loaded_mask_xpm};
const Symbol LIST_SONGINFO = {list_songinfo_xpm, list_songinfo_mask_xpm};
const Symbol EQ_LOWER = {eq_lower_xpm, eq_lower_mask_xpm};
const Symbol EQ_RAISE = {eq_raise_xpm, eq_raise_mask_xpm};
const Symbol EQ_FLATTEN = {eq_flatten_xpm, eq_flatten_mask_xpm};
const Symbol EQ_COPY = {eq_copy_xpm, eq_copy_mask_xpm};
const Symbol EQ_PASTE = {eq_paste_xpm, eq_paste_mask_xpm};
const Symbol EQ_RESET = {eq_reset_xpm, eq_reset_mask_xpm};
const Symbol EQ_SHIFTLEFT = {eq_shiftleft_xpm, eq_shiftleft_mask_xpm};
const Symbol EQ_SHIFTRIGHT = {eq_shiftright_xpm, eq_shiftright_mask_xpm};
const Symbol EQ_MIRROR = {eq_mirror_xpm, eq_mirror_mask_xpm};

// Plain pictures without a mask, like the button backgrounds.
const Xpm THUMB = thumb_xpm;
const Xpm THUMB_ALT = thumb_alt_xpm;

// A mask has a row of its own, so a symbol takes two rows and the table has 43. Width and height
// are typed in by hand and not read from the XPM header, which lets them serve as the expected
// size to compare with. A new picture therefore needs its include, its constant and its row here,
// and a picture redrawn at another size needs its row changed.
const PictureInfo kAllPictures[] = {
    {"app_icon", app_icon_xpm, 32, 32},
    {"button_up", button_up_xpm, 48, 48},
    {"button_down", button_down_xpm, 48, 48},
    {"sym_quit", sym_quit_xpm, 16, 16},
    {"sym_quit_mask", sym_quit_mask_xpm, 16, 16},
    {"sym_prev", sym_prev_xpm, 16, 16},
    {"sym_prev_mask", sym_prev_mask_xpm, 16, 16},
    {"sym_play", sym_play_xpm, 16, 16},
    {"sym_play_mask", sym_play_mask_xpm, 16, 16},
    {"sym_pause", sym_pause_xpm, 16, 16},
    {"sym_pause_mask", sym_pause_mask_xpm, 16, 16},
    {"sym_stop", sym_stop_xpm, 16, 16},
    {"sym_stop_mask", sym_stop_mask_xpm, 16, 16},
    {"sym_next", sym_next_xpm, 16, 16},
    {"sym_next_mask", sym_next_mask_xpm, 16, 16},
    {"list_playerinfo", list_playerinfo_xpm, 20, 18},
    {"list_playerinfo_mask", list_playerinfo_mask_xpm, 20, 18},
    {"list_songlist", list_songlist_xpm, 20, 18},
    {"list_songlist_mask", list_songlist_mask_xpm, 20, 18},
    {"list_loaded", list_loaded_xpm, 20, 18},
    {"list_loaded_mask", list_loaded_mask_xpm, 20, 18},
    {"list_songinfo", list_songinfo_xpm, 20, 18},
    {"list_songinfo_mask", list_songinfo_mask_xpm, 20, 18},
    {"eq_lower", eq_lower_xpm, 16, 16},
    {"eq_lower_mask", eq_lower_mask_xpm, 16, 16},
    {"eq_raise", eq_raise_xpm, 16, 16},
    {"eq_raise_mask", eq_raise_mask_xpm, 16, 16},
    {"eq_flatten", eq_flatten_xpm, 16, 16},
    {"eq_flatten_mask", eq_flatten_mask_xpm, 16, 16},
    {"eq_copy", eq_copy_xpm, 16, 16},
    {"eq_copy_mask", eq_copy_mask_xpm, 16, 16},
    {"eq_paste", eq_paste_xpm, 16, 16},
    {"eq_paste_mask", eq_paste_mask_xpm, 16, 16},
    {"eq_reset", eq_reset_xpm, 16, 16},
    {"eq_reset_mask", eq_reset_mask_xpm, 16, 16},
    {"eq_shiftleft", eq_shiftleft_xpm, 16, 16},
    {"eq_shiftleft_mask", eq_shiftleft_mask_xpm, 16, 16},
    {"eq_shiftright", eq_shiftright_xpm, 16, 16},
    {"eq_shiftright_mask", eq_shiftright_mask_xpm, 16, 16},
    {"eq_mirror", eq_mirror_xpm, 16, 16},
    {"eq_mirror_mask", eq_mirror_mask_xpm, 16, 16},
    {"thumb", thumb_xpm, 17, 18},
    {"thumb_alt", thumb_alt_xpm, 17, 18},
};
// Worked out here because only this file knows the array's length; the header declares it without
// one, so sizeof cannot be applied to it elsewhere. It follows the table when rows are added.
const int kPictureCount = static_cast<int>(sizeof kAllPictures / sizeof kAllPictures[0]);
