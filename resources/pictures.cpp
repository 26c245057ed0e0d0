#include "resources/pictures.h"

#include "app_icon.xpm"

const char* const* const APP_ICON = app_icon_xpm;
