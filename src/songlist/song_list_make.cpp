#include "songlist/song_list_make.h"

// List making arrives with the song-list files; until then no list can be made.
int svSongListMake(int count, const char* const* items, std::string* name) {
  (void)count, (void)items, (void)name;
  return 1;
}
