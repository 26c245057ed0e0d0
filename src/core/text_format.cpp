/*
 * Formats in two passes: the first only measures the text, the second writes it into a string of
 * that length.
 */
#include "core/text_format.h"

#include <cstdarg>
#include <cstdio>

std::string StrFormat(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  // The first pass uses up args, so the second needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n));
    std::vsnprintf(out.data(), out.size() + 1, fmt, again);
  }
  va_end(again);
  return out;
}
