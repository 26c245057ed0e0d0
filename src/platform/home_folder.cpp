/*
 * Splits the search for the home folder into gathering and deciding. ReadHomeFolderFacts fills a
 * HomeFolderFacts from the environment, /proc/self/exe and the file system; ChooseHomeFolder and
 * HomeIsUserDataFolder then work on that struct alone. Both rest on ProgramDirIsOurs, so their
 * answers agree when they get the same facts.
 */
#include "platform/home_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/log.h"

#ifndef SV_INSTALL_BINDIR
#define SV_INSTALL_BINDIR ""
#endif

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

// Stops at one character, so "/" stays "/", while "/opt/x//" becomes "/opt/x".
std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An empty installbindir means no install prefix is known and skips the comparison. Both sides are
// trimmed, so "/usr/bin/" matches "/usr/bin".
bool ProgramDirIsOurs(const HomeFolderFacts& f) {
  if (f.programdir.empty() || !f.programdirwritable || f.installedtree) return false;
  return f.installbindir.empty() || Trimmed(f.installbindir) != Trimmed(f.programdir);
}

}  // namespace

// Also true when ChooseHomeFolder returns "", so test for the empty result before creating
// anything.
bool HomeIsUserDataFolder(const HomeFolderFacts& f) {
  return f.sonivarhome.empty() && !ProgramDirIsOurs(f);
}

std::string ChooseHomeFolder(const HomeFolderFacts& f) {
  if (!f.sonivarhome.empty()) return Trimmed(f.sonivarhome);
  if (ProgramDirIsOurs(f)) return Trimmed(f.programdir);
  // XDG: a relative XDG_DATA_HOME is invalid and ignored.
  if (!f.xdgdatahome.empty() && f.xdgdatahome.front() == '/')
    return Trimmed(f.xdgdatahome) + "/sonivar";
  if (!f.userhome.empty() && f.userhome.front() == '/')
    return Trimmed(f.userhome) + "/.local/share/sonivar";
  return "";
}

bool ReadHomeFolderFacts(HomeFolderFacts& facts) {
  facts = HomeFolderFacts{};
  facts.sonivarhome = Env("SONIVAR_HOME");
  facts.xdgdatahome = Env("XDG_DATA_HOME");
  facts.userhome = Env("HOME");
  facts.installbindir = SV_INSTALL_BINDIR;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    // Without the program file only SONIVAR_HOME can tell the home folder.
    if (!facts.sonivarhome.empty()) return true;
    svLog("ReadHomeFolderFacts readlink errno=%d '/proc/self/exe'", ec.value());
    return false;
  }
  std::filesystem::path dir = exe.parent_path();
  facts.programdir = dir.string();
  facts.programdirwritable = access(facts.programdir.c_str(), W_OK) == 0;
  // Passing ec makes a failed lookup count as false instead of throwing.
  facts.installedtree =
      std::filesystem::is_regular_file(dir.parent_path() / "share/sonivar/README", ec);
  return true;
}
