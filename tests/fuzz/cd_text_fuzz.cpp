// Fuzz target: the CD-Text parser on any answer a drive could give to READ TOC format 5.
#include <cstddef>
#include <cstdint>
#include <span>

#include "cd/cd_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CdText text;
  int bad = 0;
  ParseCdText(std::span<const uint8_t>(data, size), &text, &bad);
  return 0;
}
