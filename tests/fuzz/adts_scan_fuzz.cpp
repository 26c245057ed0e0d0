// Fuzz target: the raw AAC open step over the input as a song in the song memory (the
// ID3v2 skip, the ADTS scan, the ADIF header, the headerless estimate and the decoder's
// start), then its frames decoded one by one through the input buffer, as the player
// does, up to a few thousand.
#include <cstdio>

#include "decoders/aac_file.h"
#include "core/player_state.h"
#include "fuzz/fuzz_env.h"

namespace {

constexpr int kMaxFrames = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzHome::Get();
  svLogClear();
  const FuzzLoadedSong loaded("fuzz.aac", data, size);
  PlayerState song;
  std::snprintf(song.path, sizeof song.path, "%s", "fuzz.aac");
  song.fromfile = 0;
  song.memory = LoadedSongBytes(song.path);
  AacStream s;
  s.song = &song;
  if (AacOpenFile(&s) == 0) {
    bool failed = false;
    for (int i = 0; i < kMaxFrames && !failed && AacHasMore(s); ++i) AacDecodeFrame(s, &failed);
  }
  AacCloseFile(&s);
  return 0;
}
