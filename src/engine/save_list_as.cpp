#include "engine/save_list_as.h"

#include <cerrno>
#include <string>
#include <vector>

#include "decoders/song_tags.h"
#include "engine/list_commands.h"
#include "platform/app_paths.h"
#include "core/player_state.h"
#include "core/status.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "songlist/list_file.h"
#include "songlist/open_list.h"
#include "songlist/playlist_file.h"
#include "songlist/song_list_make.h"

namespace {

// Copies the current list file to target, replacing it. 0 or 1.
int CopyListFile(const std::string& target) {
  CloseSongListFile();
  if (svFileExists(target.c_str()) && svunlink(target.c_str()) != 0) {
    svLog("SaveSongListAs failed to delete '%s'", target.c_str());
    ReopenSongListFile();
    return 1;
  }
  if (int error = svFileCopy(g_songlistpath, target.c_str()); error != 0) {
    svLog("%d SaveSongListAs copying '%s' to '%s'", error, g_songlistpath, target.c_str());
    ReopenSongListFile();
    return 1;
  }
  return 0;
}

// Writes the settings file of target: the current one copied, then the live settings
// and the marks saved into it. 0 or 1.
int CopySettingsFile(const std::string& target) {
  char name[kPathCapacity];
  if (FilenameFromPathname(target.c_str(), name, sizeof name) != 0) {
    svLog("SaveSongListAs failed to get filename from '%s'", target.c_str());
    return 1;
  }
  CutExtension(name);
  const std::string newpath = g_settingsdir + kPathSep + name + ".svs";
  // Two lists of one file name in different folders share their settings file: it is
  // then only saved, never deleted first.
  if (!SamePathOrFile(newpath.c_str(), g_settingspath.c_str())) {
    if (svFileExists(newpath.c_str()) && svunlink(newpath.c_str()) != 0)
      svLog("SaveSongListAs failed to delete '%s'", newpath.c_str());
    if (svFileExists(g_settingspath.c_str())) {
      if (int error = svFileCopy(g_settingspath.c_str(), newpath.c_str()); error != 0) {
        svLog("SaveSongListAs error %d copying '%s' to '%s'", error, g_settingspath.c_str(),
              newpath.c_str());
        return 1;
      }
    }
  }
  g_savedsets = g_sets;
  const std::string current = g_settingspath;
  g_settingspath = newpath;
  SaveSettings();
  g_settingspath = current;
  return 0;
}

// A song of the list as a playlist entry, with what its tags tell.
PlaylistEntry EntryOf(const char* song) {
  PlaylistEntry entry{song, "", -1};
  SongTags tags;
  if (!ReadSongTags(song, tags)) return entry;
  entry.seconds = tags.seconds;
  entry.title = tags.artist.empty() || tags.title.empty() ? tags.title : tags.artist + " - " + tags.title;
  return entry;
}

// The songs of the current list written to target as an M3U8 playlist. 0 or 1.
int ExportPlaylist(const std::string& target) {
  StdioFile in(svfopen(g_songlistpath, "r"));
  if (!in) {
    svLog("SaveSongListAs svfopen failed on '%s'", g_songlistpath);
    return 1;
  }
  std::vector<PlaylistEntry> entries;
  char line[kPathCapacity];
  while (svfgets(line, sizeof line, in.get()) != nullptr)
    if (!IsCommentLine(line) && line[0] == kPathSep && FileIsPlayableQuiet(line))
      entries.push_back(EntryOf(line));
  return WritePlaylist(target.c_str(), entries);
}

}  // namespace

int SaveSongListAs() {
  if (g_songlistpath[0] == '\0') {
    svLog("SaveSongListAs no songlist to save");
    return 1;
  }
  std::string target;
  if (AskSongListFile("", &target, true) != 0) return 1;
  if (IsPlaylistFile(target.c_str())) return ExportPlaylist(target);
  if (SamePathOrFile(target.c_str(), g_songlistpath)) {
    g_savedsets = g_sets;
    SaveSettings();
    return 0;
  }
  if (CopyListFile(target) != 0) return 1;
  if (CopySettingsFile(target) != 0) {
    ReopenSongListFile();
    return 1;
  }
  if (ChangeSongList(target.c_str()) != 0) return 1;
  UpdateRecent(target.c_str());
  SetStatus("Stopped");
  return 0;
}
