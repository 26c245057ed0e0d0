// Where the program keeps its files: the choice of the home folder.
//
// $SONIVAR_HOME when set and not empty. Otherwise the folder that holds the program file,
// as long as that is a build tree or a portable copy: the folder is writable and is not
// an installed program's folder. An installed program (its folder is the install's
// bin folder, or the folder sits in an installed tree, with share/sonivar/README beside
// it, or it is not writable) keeps its files in $XDG_DATA_HOME/sonivar, and without that
// variable (or with a relative one, which the XDG rules say to ignore) in
// $HOME/.local/share/sonivar.
#pragma once

#include <string>

struct HomeFolderFacts {
  std::string sonivarhome;  // $SONIVAR_HOME, "" when unset
  std::string programdir;   // folder of the program file, no trailing separator
  bool programdirwritable = false;
  bool installedtree = false;  // programdir/../share/sonivar/README exists
  std::string installbindir;   // the bin folder of the configured install prefix
  std::string xdgdatahome;     // $XDG_DATA_HOME, "" when unset
  std::string userhome;        // $HOME, "" when unset
};

// The home folder for these facts, without a trailing separator; "" when there is
// none (an installed program with neither XDG_DATA_HOME nor HOME). Pure.
std::string ChooseHomeFolder(const HomeFolderFacts& facts);

// True when the choice for these facts is the user's data folder (which the caller
// creates with its parents on first start).
bool HomeIsUserDataFolder(const HomeFolderFacts& facts);

// The facts of this process: its environment, /proc/self/exe and the file system.
// False (logged) when the program file cannot be found.
bool ReadHomeFolderFacts(HomeFolderFacts& facts);
