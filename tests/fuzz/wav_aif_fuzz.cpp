// Fuzz target: a WAV or AIFF song (AIFF when the input starts with "FORM") played from
// the song memory, with the seek its length chooses (decoder_fuzz.h).
#include <cstring>

#include "fuzz/decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool aiff = size >= 4 && std::memcmp(data, "FORM", 4) == 0;
  FuzzPlaySong(aiff ? "fuzz.aif" : "fuzz.wav", data, size);
  return 0;
}
