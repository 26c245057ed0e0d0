/*
 * Keeps a most-recent-first text file of song list paths. One call takes its first line as the
 * current list, another reads the entries that still exist, and the update reads those entries,
 * reorders them in memory and writes the whole file again. Entries whose file has gone therefore
 * leave the file at the next rewrite.
 */
#include "songlist/recent_lists.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/app_paths.h"
#include "core/player_state.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "screen/widget_access.h"
#include "songlist/list_file.h"

int GetRecentSongListName() {
  StdioFile in(svfopen(g_recentpath.c_str(), "r"));
  if (!in) {
    svLog("GetRecentSongListName svfopen '%s'", g_recentpath.c_str());
    g_songlistpath[0] = '\0';
    return 1;
  }
  if (svfgets(g_songlistpath, sizeof g_songlistpath, in.get()) == nullptr) {
    svLog("GetRecentSongListName svfgets '%s'", g_recentpath.c_str());
    g_songlistpath[0] = '\0';
    return 2;
  }
  return 0;
}

int GetRecent(std::vector<std::string>* entries) {
  entries->clear();
  if (!svFileExists(g_recentpath.c_str())) return 0;
  StdioFile in(svfopen(g_recentpath.c_str(), "r"));
  if (!in) {
    svLog("GetRecent svfopen '%s'", g_recentpath.c_str());
    return 1;
  }
  char line[kPathCapacity];
  for (int n = 0; n < kRecentCount && svfgets(line, sizeof line, in.get()) != nullptr; ++n)
    if (svFileExists(line)) entries->emplace_back(line);
  return 0;
}

int UpdateRecent(const char* path) {
  if (path == nullptr || *path == '\0') return 1;
  if (std::strpbrk(path, "\r\n") != nullptr) {
    svLog("UpdateRecent a path with a line break cannot be kept '%s'", path);
    return 1;
  }
  std::vector<std::string> entries;
  if (GetRecent(&entries) != 0) return 1;
  auto found = std::find(entries.begin(), entries.end(), path);
  // Begin equals end for an empty list, so the second test keeps "not found" from passing as
  // "already first".
  if (found == entries.begin() && found != entries.end()) return 0;
  // A known path moves, so the count stays the same; a new one on a full list of 10 first cuts it
  // to 9, which leaves room for the insert.
  if (found != entries.end())
    entries.erase(found);
  else if (entries.size() >= static_cast<size_t>(kRecentCount))
    entries.resize(kRecentCount - 1);
  entries.insert(entries.begin(), path);

  StdioFile out(svfopen(g_recentpath.c_str(), "w"));
  if (!out) {
    svLog("UpdateRecent svfopen '%s'", g_recentpath.c_str());
    return 1;
  }
  for (const std::string& entry : entries)
    if (std::fprintf(out.get(), "%s\n", entry.c_str()) < 0)
      svLog("UpdateRecent fprintf '%s' failed", entry.c_str());
  // Buffered lines may reach the disk only at the close, so its result is checked too; release
  // keeps the handle from being closed twice.
  if (std::fclose(out.release()) != 0) svLog("UpdateRecent fprintf '%s' failed", g_recentpath.c_str());
  RecentMenuRefresh();
  return 0;
}
