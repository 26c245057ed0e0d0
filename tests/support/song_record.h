// The song record and marks as the play loop leaves them before it starts a song's play
// thread, for tests and fuzz targets that start play functions themselves.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "core/player_state.h"
#include "core/song_types.h"

// The marks of a song played once to its end: no loop, the start mark at 0, the end mark
// not fixed (100 until the play function sets the song's length).
inline void ResetMarksForOnePlay() {
  g_abloop = 0;
  g_marka = 0;
  g_markbon = 0;
  g_markb = 100;
}

// The song record for path, read from disk (fromfile 1) or from the song memory (0,
// its bytes those of the loaded song of that path, so it must be loaded first): its type
// from the name, no length or position yet, no stop request.
inline void PrepareSongRecord(const std::string& path, int fromfile) {
  std::snprintf(g_state.path, sizeof g_state.path, "%s", path.c_str());
  g_state.type = GetSongType(g_state.path);
  g_state.fromfile = fromfile;
  g_state.memory = fromfile == 0 ? LoadedSongBytes(g_state.path) : std::span<const unsigned char>{};
  g_state.duration = 0;
  g_state.position = 0;
  g_state.stop = 0;
}
