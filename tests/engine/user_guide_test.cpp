// The user guide (doc/guide.txt, what Help > README shows): plain text that reads well
// in the text viewer, and its table of keys true to the factory key bindings, in the
// groups and with the names of the key-bindings file.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands_fixture.h"

namespace {

std::vector<std::string> GuideLines() {
  std::ifstream in(SV_GUIDE_FILE, std::ios::binary);
  EXPECT_TRUE(in.good()) << SV_GUIDE_FILE;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One row of the guide's table of keys.
struct KeyRow {
  std::string group, key, name;
};

// The rows of the KEYS part: group lines indented by two, rows by four ("key  name
// what it does"); the part ends at the next heading.
std::vector<KeyRow> GuideKeyRows(const std::vector<std::string>& lines) {
  const std::regex group("^  ([A-Z][A-Z ]*[A-Z])$");
  const std::regex row("^    (\\S+) +(\\S+) +\\S.*$");
  const std::regex heading("^[A-Z][A-Z ,]*$");
  std::vector<KeyRow> rows;
  bool inkeys = false;
  std::string current;
  for (const std::string& line : lines) {
    std::smatch m;
    if (std::regex_match(line, heading)) {
      inkeys = line == "KEYS";
      continue;
    }
    if (!inkeys) continue;
    if (std::regex_match(line, m, group))
      current = m[1];
    else if (std::regex_match(line, m, row))
      rows.push_back({current, m[1], m[2]});
  }
  return rows;
}

// The group of each command as the key-bindings file heads it, in table order.
std::vector<std::string> FileGroups(const std::string& file) {
  std::vector<std::string> groups;
  std::size_t start = 0;
  const std::regex entry("[^\\s\"]*\"[^\"]?\"");
  const std::string bindings = file.substr(0, file.find("\n\n/"));
  while (start < bindings.size()) {
    std::size_t end = bindings.find("\n\n", start);
    if (end == std::string::npos) end = bindings.size();
    const std::string section = bindings.substr(start, end - start);
    auto it = std::sregex_iterator(section.begin(), section.end(), entry);
    std::string heading = section.substr(0, it != std::sregex_iterator() ? it->position() : 0);
    while (!heading.empty() && heading.back() == ' ') heading.pop_back();
    for (; it != std::sregex_iterator(); ++it) groups.push_back(heading);
    start = end + 2;
  }
  return groups;
}

class UserGuide : public CommandsTest {};

TEST_F(UserGuide, IsPlainTextOfShortLines) {
  const std::vector<std::string> lines = GuideLines();
  ASSERT_GT(lines.size(), 100u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + line);
    EXPECT_LE(line.size(), 76u);
    EXPECT_EQ(line.find_first_of("\t\r`"), std::string::npos);
    EXPECT_EQ(line.find("**"), std::string::npos);
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    // Markdown headings, tables, rules and links.
    EXPECT_NE(line[first], '#');
    EXPECT_NE(line[first], '|');
    EXPECT_FALSE(std::regex_match(line, std::regex("^ *([-=*_]) *(\\1 *){2,}$")));
    EXPECT_FALSE(std::regex_search(line, std::regex("\\]\\(")));
  }
}

TEST_F(UserGuide, KeysAreTheFactoryKeyBindings) {
  ASSERT_EQ(SaveKeyBindings(0), 0);
  const std::vector<std::string> groups = FileGroups(ReadFile(g_keybindingspath));
  ASSERT_EQ(groups.size(), static_cast<std::size_t>(kKeyBindingCount));
  const std::vector<KeyRow> rows = GuideKeyRows(GuideLines());
  // Each key once, and only the keys of commands (Enter plays the selected song).
  std::map<std::string, KeyRow> bykey;
  for (const KeyRow& r : rows) {
    if (r.key == "Enter") continue;
    EXPECT_EQ(r.key.size(), 1u) << r.key;
    EXPECT_TRUE(bykey.emplace(r.key, r).second) << "key " << r.key << " twice";
  }
  EXPECT_EQ(bykey.size(), static_cast<std::size_t>(kKeyBindingCount));
  for (int i = 0; i < kKeyBindingCount; ++i) {
    const KeyBinding& b = g_keybindings[i];
    SCOPED_TRACE(b.name);
    const std::string name = b.shortname != nullptr && *b.shortname != '\0' ? b.shortname : b.name;
    auto it = bykey.find(std::string(1, static_cast<char>(b.key)));
    ASSERT_NE(it, bykey.end()) << "no row for key " << static_cast<char>(b.key);
    EXPECT_EQ(it->second.name, name);
    EXPECT_EQ(it->second.group, groups[i]);
  }
}

}  // namespace
