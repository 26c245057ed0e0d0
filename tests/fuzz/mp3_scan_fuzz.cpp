// Fuzz target: the MPEG header scan (tags, first representative frame, Xing data) over
// the input as a song in the song memory.
#include <mad.h>

#include <cstdio>

#include "decoders/memfile.h"
#include "decoders/mp3_scan.h"
#include "core/player_state.h"
#include "fuzz/fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzHome::Get();
  svLogClear();
  const FuzzLoadedSong loaded("scan.mp3", data, size);
  SvFile file = svCreateFile("scan.mp3", 0, LoadedSongBytes("scan.mp3"));
  if (file) {
    Mp3Tags tags = Mp3FindTags(file, svGetFileSize(file));
    svSetFilePointer(file, tags.front, 0);
    mad_header header;
    mad_header_init(&header);
    XingHeader xing;
    madscanheader(file, &header, &xing, "scan.mp3");
    mad_header_finish(&header);
    svCloseFile(file);
  }
  return 0;
}
