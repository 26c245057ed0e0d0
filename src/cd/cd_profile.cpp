/*
 * Keeps a profile file in memory as its plain text lines and searches them anew on each access.
 * Load fills lines_, Get and Set find the section line first and then the key below it, and Save
 * writes the lines back. Since nothing is parsed into another form, lines that Set does not touch
 * keep their text and order.
 */
#include "cd/cd_profile.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/log.h"

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The size test comes first because strncasecmp compares only a.size() characters; without it
// "nSpeed" would match "nSpeedX".
bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The section name of a "[name]" line, or false.
bool SectionOf(const std::string& line, std::string* name) {
  std::string t = Trim(line);
  // Text after the bracket is ignored: "[ CD-ROM ] x" names the section "CD-ROM".
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

}  // namespace

int Profile::Load(const std::string& path) {
  lines_.clear();
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return errno == ENOENT ? 0 : 1;
  std::string line;
  int c;
  // Carriage returns are dropped, so files with either line ending compare alike; Save writes
  // plain newlines.
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') {
      lines_.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line.push_back(static_cast<char>(c));
    }
  }
  // Keeps a last line that has no newline.
  if (!line.empty()) lines_.push_back(line);
  std::fclose(f);
  return 0;
}

int Profile::Save(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    svLog("Profile::Save fopen errno=%d '%s'", errno, path.c_str());
    return 1;
  }
  bool ok = true;
  for (const std::string& l : lines_) ok = ok && std::fprintf(f, "%s\n", l.c_str()) >= 0;
  // Buffered output may fail only when flushed, so the result of closing counts too.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    svLog("Profile::Save write failed '%s'", path.c_str());
    return 1;
  }
  return 0;
}

long Profile::FindSection(const std::string& section) const {
  std::string name;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (SectionOf(lines_[i], &name) && SameNoCase(name, section)) return static_cast<long>(i);
  return -1;
}

long Profile::FindKey(long s, const std::string& key) const {
  std::string name;
  for (size_t i = static_cast<size_t>(s) + 1; i < lines_.size(); ++i) {
    // Stopping at the next section line keeps an equal key of a later section from matching.
    if (SectionOf(lines_[i], &name)) break;
    size_t eq = lines_[i].find('=');
    if (eq != std::string::npos && SameNoCase(Trim(lines_[i].substr(0, eq)), key)) return static_cast<long>(i);
  }
  return -1;
}

std::string Profile::Get(const std::string& section, const std::string& key) const {
  long s = FindSection(section);
  long k = s < 0 ? -1 : FindKey(s, key);
  if (k < 0) return "";
  const std::string& l = lines_[static_cast<size_t>(k)];
  // Only the first '=' separates: "a=b=c" gives "b=c".
  std::string v = Trim(l.substr(l.find('=') + 1));
  if (v.size() > kProfileValueMax) v.resize(kProfileValueMax);
  return v;
}

int32_t Profile::GetInt(const std::string& section, const std::string& key, int32_t fallback) const {
  std::string v = Get(section, key);
  if (v.empty()) return fallback;
  // strtol sets errno only on failure, so an old value must be cleared. "12abc" gives 12, "abc"
  // gives 0, and 99999999999 gives the fallback.
  errno = 0;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  if (end == v.c_str()) return 0;
  if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return fallback;
  return static_cast<int32_t>(n);
}

void Profile::Set(const std::string& section, const std::string& key, const std::string& value) {
  std::string line = key + "=" + value;
  long s = FindSection(section);
  if (s < 0) {
    lines_.push_back("[" + section + "]");
    lines_.push_back(line);
    return;
  }
  long k = FindKey(s, key);
  if (k >= 0) {
    // The whole line is replaced, including any spacing around the old '='.
    lines_[static_cast<size_t>(k)] = line;
    return;
  }
  // After the section's last line that is not blank.
  size_t end = static_cast<size_t>(s) + 1;
  std::string name;
  // Starting at the section line puts the first key of an empty section right below it; blank
  // lines before the next section stay behind the new key.
  size_t last = static_cast<size_t>(s);
  for (; end < lines_.size() && !SectionOf(lines_[end], &name); ++end)
    if (!Trim(lines_[end]).empty()) last = end;
  lines_.insert(lines_.begin() + static_cast<long>(last) + 1, line);
}

void Profile::SetInt(const std::string& section, const std::string& key, int32_t value) {
  Set(section, key, std::to_string(value));
}
