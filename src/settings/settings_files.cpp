#include "settings/settings_files.h"

std::string g_settingspath;
std::string g_lastloadedpath;
