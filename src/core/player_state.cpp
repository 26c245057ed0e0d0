/*
 * Holds the player's process-wide state and looks things up in it. The loaded songs lie in
 * parallel arrays under one index, which LoadedIndex finds by path for both lookups. The session
 * in g_state and the g_mark names share one set of marks.
 */
#include "core/player_state.h"

#include <cstring>

#include "platform/file_utils.h"

PlayerState::PlayerState() { marks = &g_marks; }

PlayerState g_state;

std::string SongText(const SongNames& names, const char* path) {
  // An artist without a title is ignored; the file name is used instead.
  if (!names.title.empty())
    return names.artist.empty() ? names.title : names.artist + " - " + names.title;
  char name[kPathCapacity];
  if (FilenameFromPathname(path, name, sizeof name) != 0) return path != nullptr ? path : "";
  return name;
}

std::string PlayingSongText() { return SongText(g_state.names, g_state.path); }

int32_t g_playstate = kPlayStopped;
std::atomic<int32_t> g_playing{0};
std::atomic<int32_t> g_paused{0};
std::atomic<int32_t> g_stopall{0};
int32_t g_skip = 0;
int32_t g_jump = 0;
int32_t g_request = 0;
int32_t g_retrysong = -1;
int32_t g_cursong = -1;
int32_t g_keeploaded = 0;
int32_t g_quitafter = 0;
int32_t g_directback = 0;
int32_t g_directfwd = 0;
int32_t g_seekbusy = 0;

AbMarks g_marks;
// References, not copies: a store through either name is seen by a running decode.
std::atomic<int32_t>& g_markaon = g_marks.aon;
std::atomic<int32_t>& g_marka = g_marks.a;
std::atomic<int32_t>& g_markbon = g_marks.bon;
std::atomic<int32_t>& g_markb = g_marks.b;
std::atomic<int32_t>& g_abloop = g_marks.loop;

int32_t g_nloaded = 0;
int32_t g_curloaded = 0;
int32_t l_songsindex[kMaxLoaded] = {-1};
char g_loadedpaths[kMaxLoaded][kPathCapacity];
char g_loadednames[kMaxLoaded][kPathCapacity];
// One extra entry, because song i ends where entry i + 1 points: starts at offsets 0 and 1000 make
// song 0 1000 bytes long.
unsigned char* g_songmemptr[kMaxLoaded + 1];
bool g_loadedfromfile[kMaxLoaded];

int32_t g_nsongs = 0;
std::vector<uint16_t> l_songrec;
int32_t g_nplayed = 0;
char g_songlistpath[kPathCapacity];

namespace {

// The group index of the first loaded song named path, or -1.
int LoadedIndex(const char* path) {
  if (path == nullptr) return -1;
  // Clamped so that the loop stays inside the arrays.
  const int n = g_nloaded < 0 ? 0 : (g_nloaded > kMaxLoaded ? kMaxLoaded : g_nloaded);
  for (int i = 0; i < n; ++i)
    if (std::strcmp(g_loadedpaths[i], path) == 0) return i;
  return -1;
}

}  // namespace

// The view owns nothing, so the group must stay loaded while it is used.
std::span<const unsigned char> LoadedSongBytes(const char* path) {
  const int i = LoadedIndex(path);
  if (i < 0) return {};
  return {g_songmemptr[i], static_cast<std::size_t>(g_songmemptr[i + 1] - g_songmemptr[i])};
}

// False also for a path that is not loaded.
bool LoadedSongFromFile(const char* path) {
  const int i = LoadedIndex(path);
  return i >= 0 && g_loadedfromfile[i];
}
