// The environment every fuzz target runs in: a fresh home folder (SONIVAR_HOME) with
// the log in it, made once per process and removed at exit, and neutral settings.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <cstdio>
#include <fstream>
#include <vector>

#include "cd/cd_drives.h"
#include "dsp/channel_mode.h"
#include "platform/app_paths.h"
#include "core/player_state.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "settings/settings_record.h"
#include "support/home_paths.h"
#include "support/neutral_settings.h"

// Writes size bytes of data to path, replacing the file.
inline void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The input as song 0 of the song memory under name, for as long as this lives. A zero
// byte follows the song, as the loader leaves it: the end pointer points into the buffer.
class FuzzLoadedSong {
 public:
  FuzzLoadedSong(const char* name, const uint8_t* data, size_t size) : memory_(data, data + size) {
    memory_.push_back(0);
    std::snprintf(g_loadedpaths[0], kPathCapacity, "%s", name);
    g_songmemptr[0] = memory_.data();
    g_songmemptr[1] = memory_.data() + size;
    g_nloaded = 1;
  }
  ~FuzzLoadedSong() { g_nloaded = 0; }
  FuzzLoadedSong(const FuzzLoadedSong&) = delete;
  FuzzLoadedSong& operator=(const FuzzLoadedSong&) = delete;

 private:
  std::vector<unsigned char> memory_;
};

class FuzzHome {
 public:
  // The process's home folder, made on first use.
  static const FuzzHome& Get() {
    static FuzzHome home;
    return home;
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  ~FuzzHome() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

 private:
  FuzzHome() {
    std::string templ = (std::filesystem::temp_directory_path() / "svfuzz-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    path_ = templ;
    setenv("SONIVAR_HOME", path_.c_str(), 1);
    svLocksSetDir(path_);
    svLogSetPath(path_ + "/svLog.txt");
    svLogSetInstance(2);  // not instance 1: the instance registry is left alone
    g_instance = 2;
    SetPathsForTestHome(path_);
    g_cddrivecount = 0;
    ResetSettingsForFuzz();
  }

 public:
  // Settings at neutral values, logging on without the error-storm limits.
  static void ResetSettingsForFuzz() {
    NeutralSettings();
    g_logoff = 0;
    g_stopall = 0;
  }

 private:
  std::string path_;
};
