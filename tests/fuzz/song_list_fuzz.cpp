// Fuzz target: a song list file opened as the current list (its playable songs
// counted, its settings loaded) and copied into a new list as list making does.
#include <cstdio>

#include "platform/app_paths.h"
#include "fuzz/fuzz_env.h"
#include "settings/settings_files.h"
#include "songlist/open_list.h"
#include "songlist/song_list_make.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzHome& home = FuzzHome::Get();
  FuzzHome::ResetSettingsForFuzz();
  svLogClear();
  const std::string list = home / "svsonglists/fuzz.svf";
  FuzzWriteFile(list, data, size);
  std::snprintf(g_songlistpath, sizeof g_songlistpath, "%s", list.c_str());
  g_lastloadedpath.clear();
  OpenSongList();
  CloseSongListFile();
  SongListMaking making;
  making.list = std::fopen("/dev/null", "w");
  if (making.list != nullptr) {
    svSongListAddFromSongList(&making, list.c_str());
    std::fclose(making.list);
  }
  g_songlistpath[0] = '\0';
  g_nsongs = 0;
  return 0;
}
