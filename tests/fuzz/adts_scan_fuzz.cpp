// Fuzz target: the raw AAC open step over the input as a song in the song memory (the
// ID3v2 skip, the ADTS scan, the ADIF header, the headerless estimate and the decoder's
// start), then its frames decoded one by one through the input buffer, as the player
// does, up to a few thousand.
#include <cstdio>
#include <vector>

#include "decoders/aac_file.h"
#include "engine/player_state.h"
#include "fuzz/fuzz_env.h"

namespace {

constexpr int kMaxFrames = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzHome::Get();
  svLogClear();
  std::vector<unsigned char> memory(data, data + size);
  memory.push_back(0);
  std::snprintf(g_loadedpaths[0], kPathCapacity, "%s", "fuzz.aac");
  g_songmemptr[0] = memory.data();
  g_songmemptr[1] = memory.data() + size;
  g_nloaded = 1;
  PlayerState song;
  std::snprintf(song.path, sizeof song.path, "%s", "fuzz.aac");
  song.fromfile = 0;
  AacStream s;
  s.song = &song;
  if (AacOpenFile(&s) == 0) {
    bool failed = false;
    for (int i = 0; i < kMaxFrames && !failed && AacHasMore(s); ++i) AacDecodeFrame(s, &failed);
  }
  AacCloseFile(&s);
  g_nloaded = 0;
  return 0;
}
