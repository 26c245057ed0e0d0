/*
 * Defines the program-wide paths, title, instance number and command line, which hold only empty,
 * zero or default values until other code assigns them.
 */
#include "platform/app_paths.h"

std::string g_homedir;
std::string g_basesettingsdir;
std::string g_songlistsdir;
std::string g_settingsdir;
std::string g_fileoutdir;
std::string g_instancepath;
std::string g_keybindingspath;
std::string g_droplistpath;
std::string g_cdalistpath;
std::string g_tmplistpath;
std::string g_dropsetspath;
std::string g_defaultsetspath;
std::string g_cdasetspath;
std::string g_recentpath;
std::string g_startcwd;
std::string l_bindir;
std::string g_title = "Sonivar";
int g_instance = 0;

int g_argc = 0;
// Null until assigned, so even g_argv[0] must not be read before then.
char** g_argv = nullptr;
