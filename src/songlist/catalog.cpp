/*
 * Describes the current song list in a text file, song by song. WriteCatalog works out both names,
 * opens the catalog before the list, then reads the list line by line: comments are passed over, a
 * line that cannot be played now gets a short notice, and DumpSongInfo writes the details of the
 * others. g_stopall ends the loop early, and g_nsongs only supplies the total shown in the title.
 */
#include "songlist/catalog.h"

#include <cerrno>
#include <cstdio>

#include "platform/app_paths.h"
#include "core/player_state.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "songlist/list_file.h"
#include "songlist/song_info.h"

int32_t g_catalogrunning = 0;

namespace {

void Title(const std::string& text) {
  if (WindowExists(WINDOWMAIN)) WindowSetTitle(WINDOWMAIN, text.c_str());
}

}  // namespace

void WriteCatalog() {
  std::string name, path;
  if (!ListNameOf(g_songlistpath, &name) || !CatalogPathOf(g_songlistpath, &path)) {
    svLog("OnMenuMakeCatalog FilenameFromPathname failed on '%s'", g_songlistpath);
    return;
  }
  StdioFile catalog(svfopen(path.c_str(), "w"));
  if (!catalog) {
    svLog("OnMenuMakeCatalog svfopen failed on '%s'", path.c_str());
    return;
  }
  StdioFile list(svfopen(g_songlistpath, "r"));
  if (!list) {
    svLog("OnMenuMakeCatalog svfopen '%s'", g_songlistpath);
    return;
  }
  FILE* out = catalog.get();
  std::fprintf(out, "\nSonglist : %s\n", g_songlistpath);
  // Cleared before the loop, so a stop request left from earlier does not cancel this run at its
  // first line.
  g_stopall = 0;
  Title(name + " Catalog... " + std::to_string(g_nsongs));

  int songs = 0, lines = 0;
  int64_t largest = 0;
  std::string largestpath;
  char line[kPathCapacity];
  while (svfgets(line, sizeof line, list.get()) != nullptr) {
    AppYield();
    if (g_stopall != 0) {
      Title(name + "  Catalog cancelled");
      return;
    }
    ++lines;
    if (IsCommentLine(line)) continue;
    if (!FileIsPlayableNow(line)) {
      std::fputs("\n----------------------------------------------------\n", out);
      std::fprintf(out, "file not playable or not found:\n'%s'\n", line);
      continue;
    }
    ++songs;
    // The list may have gained songs since it was opened: those have no mark yet.
    const size_t index = static_cast<size_t>(songs - 1);
    const int mark = index < l_songrec.size() ? l_songrec[index] : 0;
    std::fprintf(out, "\n%05d -----------------------------------------------\n", songs);
    std::fprintf(out, "%s +%d\n", line, mark);
    const int64_t size = DumpSongInfo(line, out, 1);
    // A strict comparison keeps the first of several songs of equal size.
    if (size > largest) {
      largest = size;
      largestpath = line;
    }
    if (songs % 100 == 0)
      Title(name + " Catalog... " + std::to_string(lines) + "/" + std::to_string(g_nsongs));
  }
  // Whole megabytes plus one: 5,000,000 bytes give 4 + 1 = 5 MB.
  if (largest > 0)
    std::fprintf(out, "\nLargest file %lld MB (%s) '%s'", static_cast<long long>(largest / 1048576 + 1),
                 FormatThousands(largest).c_str(), largestpath.c_str());
  list.reset();
  // release() hands the stream to fclose so that its result can be checked without a second close;
  // after a stream error the test stops early and the unique_ptr closes it.
  if (std::ferror(out) != 0 || std::fclose(catalog.release()) != 0)
    svLog("OnMenuMakeCatalog fprintf errno=%d '%s'", errno, path.c_str());
  if (songs == 0) svLog("OnMenuMakeCatalog no playable songs in song list '%s'", g_songlistpath);
  Title(name + "  Catalog done");
}

bool CatalogPathOf(const char* listpath, std::string* path) {
  std::string name;
  if (!ListNameOf(listpath, &name)) return false;
  *path = g_homedir + kPathSep + name + ".txt";
  // A list log.svf would give log.txt; if that is the error log, the full file name gives
  // log.svf.txt.
  if (SamePathOrFile(path->c_str(), svLogPath().c_str())) {
    char file[kPathCapacity];
    FilenameFromPathname(listpath, file, sizeof file);
    *path = g_homedir + kPathSep + file + ".txt";
  }
  return true;
}
