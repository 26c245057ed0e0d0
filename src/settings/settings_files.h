// Settings files of the song lists.
#pragma once

#include <string>

extern std::string g_settingspath;    // settings file of the current list
extern std::string g_lastloadedpath;  // settings file loaded last ("" none)
