// Reading the fields of the program's small text files: tab-separated lines and numbers
// that must fill their whole field.
#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

// Cuts the next tab-ended field off *rest into *field; false without a tab.
inline bool NextField(std::string_view* rest, std::string_view* field) {
  const size_t tab = rest->find('\t');
  if (tab == std::string_view::npos) return false;
  *field = rest->substr(0, tab);
  rest->remove_prefix(tab + 1);
  return true;
}

// The number that is the whole of text (no sign for unsigned T, nothing before or after
// it); false for an empty text, another character or a value out of T's range.
template <typename T>
bool ParseWhole(std::string_view text, T* out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end;
}
