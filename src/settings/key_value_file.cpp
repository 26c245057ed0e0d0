/*
 * Reads and writes small key=value text files, leaving the meaning of the keys to the caller.
 * Reading trims each line and passes its two halves to a callback; writing lets a callback print
 * into a temporary file that Commit renames over the old one.
 */
#include "settings/key_value_file.h"

#include <cerrno>
#include <fstream>

#include "platform/log.h"
#include "settings/replacing_file.h"

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // A carriage return is dropped at the end only, so files with CRLF line ends read the same.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

int ReadKeyValueFile(const std::string& path, const char* who,
                     const std::function<bool(std::string_view, std::string_view)>& apply) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return 0;
    svLog("%s cannot open '%s' errno %d", who, path.c_str(), errno);
    return 1;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == '#') continue;
    // The first '=' splits the line, so "a = b=c" gives key "a" and value "b=c".
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos ||
        !apply(Trim(text.substr(0, eq)), Trim(text.substr(eq + 1))))
      svLog("%s bad line %d '%.80s'", who, number, std::string(text).c_str());
  }
  return 0;
}

int WriteKeyValueFile(const std::string& path, const char* who,
                      const std::function<void(std::FILE*)>& write) {
  ReplacingFile file(path);
  std::FILE* f = file.Open();
  if (f == nullptr) {
    svLog("%s cannot create '%s' errno %d", who, path.c_str(), errno);
    return 1;
  }
  write(f);
  if (int err = file.Commit(); err != 0) {
    svLog("%s cannot write '%s' errno %d", who, path.c_str(), err);
    return 1;
  }
  return 0;
}
