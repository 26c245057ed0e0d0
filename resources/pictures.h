// The program's pictures, XPM data of our own making.
#pragma once

// The program icon, used for every window.
extern const char* const* const APP_ICON;
