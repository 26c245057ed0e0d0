// svcda.ini: a profile file of "[section]" lines and "key=value" lines. Sections and
// keys are found without regard to case, the first match wins; values are trimmed and
// cut at 1024 characters. Setting a key replaces its value where it stands, or appends
// it to its section (a missing section is appended to the file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kProfileValueMax = 1024;

class Profile {
 public:
  // Reads path; a missing file is an empty profile. 0, or 1 when it cannot be read.
  int Load(const std::string& path);
  // Writes the profile to path. 0, or 1 (logged).
  int Save(const std::string& path) const;
  // The value of key in section, or empty when missing.
  std::string Get(const std::string& section, const std::string& key) const;
  // The integer of key: the leading integer of the value (signs allowed; text without
  // digits gives 0), or fallback when the key is missing, empty or out of the int32 range.
  int32_t GetInt(const std::string& section, const std::string& key, int32_t fallback) const;
  void Set(const std::string& section, const std::string& key, const std::string& value);
  void SetInt(const std::string& section, const std::string& key, int32_t value);

 private:
  std::vector<std::string> lines_;
  // Index of the "[section]" line, or -1.
  long FindSection(const std::string& section) const;
  // Index of the key's line in the section starting at line s, or -1.
  long FindKey(long s, const std::string& key) const;
};
