// Fuzz target: a playlist text read as M3U, M3U8 and PLS, and the entries of each
// written back as M3U8 and read again.
#include <string_view>

#include "songlist/playlist_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (PlaylistFormat format : {PlaylistFormat::kM3u, PlaylistFormat::kM3u8, PlaylistFormat::kPls}) {
    const Playlist list = ParsePlaylistText(text, format, "/music");
    const Playlist again = ParsePlaylistText(M3u8Text(list.entries), PlaylistFormat::kM3u8, "/");
    if (again.entries.size() != list.entries.size()) __builtin_trap();
  }
  return 0;
}
