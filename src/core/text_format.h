// Texts built from a format and arguments, whole: the result is a std::string of the
// length the format needs, so nothing is ever cut.
#pragma once

#include <string>

// printf-style formatting into a new string. An invalid format gives "".
std::string StrFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
