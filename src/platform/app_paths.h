// The program's folders, file paths, title and command line, computed once by the
// startup and constant for the rest of the run (so any thread may read them).
#pragma once

#include <string>

extern std::string g_homedir;          // home folder: $SONIVAR_HOME or the program's folder
extern std::string g_basesettingsdir;  // <home>/svsettings, shared by all instances
extern std::string g_songlistsdir;     // <home>/svsonglists, shared
extern std::string g_settingsdir;      // <home>/svsettings<N>, this instance's own
extern std::string g_fileoutdir;       // <home>/svfileout, shared
extern std::string g_instancepath;     // <home>/svsettings/svInstances.svi
extern std::string g_keybindingspath;  // <home>/svsettings/svkeybindings.txt
extern std::string g_droplistpath;     // <settings>/svdrop.svf: the dropped-files list
extern std::string g_cdalistpath;      // <settings>/svcda.svf: the Audio CD list
extern std::string g_tmplistpath;      // <settings>/svsonglisttmpf.svf: list being made
extern std::string g_dropsetspath;     // <settings>/svdrop.svs
extern std::string g_defaultsetspath;  // <settings>/svdefault.svs
extern std::string g_cdasetspath;      // <settings>/svcda.svs
extern std::string g_recentpath;       // <settings>/svrecentlistname.txt
extern std::string g_startcwd;         // current folder at startup (README search)
extern std::string l_bindir;           // folder of the program file (README search)
extern std::string g_title;            // "Sonivar", or "Sonivar<N>" for instance N >= 2
extern int g_instance;                 // this process's instance number 1..32; 0 before

extern int g_argc;     // command-line argument count, kept by the application object
extern char** g_argv;  // command-line arguments; g_argv[0] is the program path

// The product's web address: where the text viewers' searches start, shown by About.
inline constexpr char kProductAddress[] = "https://sonivar.org";
