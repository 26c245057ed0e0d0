// Fuzz target: a FLAC song played from the song memory, with the seek its length chooses
// (decoder_fuzz.h).
#include "fuzz/decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPlaySong("fuzz.flac", data, size);
  return 0;
}
