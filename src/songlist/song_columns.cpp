/*
 * Holds the fixed table of list columns and turns a list's column settings into key=value lines
 * and back. Loading resets the settings to the factory values and then applies one line at a time,
 * each checked in full before it changes anything. Saving brings the values into the form that
 * loading accepts, so a saved file reads back without rejected lines.
 */
#include "songlist/song_columns.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/text_fields.h"
#include "settings/key_value_file.h"

namespace {

// Indexed by SongColumn, so the rows must stay in the order of that enum. The keys are written to
// the settings files; a changed key makes lines of existing files unreadable.
constexpr SongColumnKind kKinds[kSongColumnCount] = {
    {"number", "#", 50, true},       {"title", "Title", 220, false},
    {"artist", "Artist", 150, false}, {"album", "Album", 150, false},
    {"track", "Track", 45, true},    {"length", "Length", 60, true},
    {"format", "Format", 55, false},
};

constexpr char kWidthPrefix[] = "width.";

int KindNamed(std::string_view name) {
  for (int k = 0; k < kSongColumnCount; ++k)
    if (name == kKinds[k].key) return k;
  return -1;
}

// "number,title,...": each kind once, at least one.
bool ParseShown(std::string_view v, std::vector<int>* out) {
  // Collected apart from *out, so a list that fails halfway leaves the shown columns as they were.
  std::vector<int> kinds;
  while (!v.empty()) {
    const std::size_t comma = v.find(',');
    std::string_view name = v.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const int kind = KindNamed(name);
    // An empty name is no kind either: "title,,artist" is refused, while "title," passes because
    // nothing is left to read after its comma.
    if (kind < 0 || std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) return false;
    kinds.push_back(kind);
    if (comma == std::string_view::npos) break;
    v.remove_prefix(comma + 1);
  }
  if (kinds.empty()) return false;
  *out = std::move(kinds);
  return true;
}

bool Apply(std::string_view key, std::string_view value, SongColumnSettings* s) {
  if (key == "columns") {
    if (value != "0" && value != "1") return false;
    s->columns = value == "1";
    return true;
  }
  if (key == "shown") return ParseShown(value, &s->shown);
  // sizeof counts the terminating null, hence the - 1: "width.title" leaves "title".
  if (key.substr(0, sizeof kWidthPrefix - 1) == kWidthPrefix) {
    const int kind = KindNamed(key.substr(sizeof kWidthPrefix - 1));
    int width = 0;
    if (kind < 0 || !ParseWhole(value, &width) || width < kSongColumnMinWidth ||
        width > kSongColumnMaxWidth)
      return false;
    s->widths[static_cast<std::size_t>(kind)] = width;
    return true;
  }
  return false;
}

}  // namespace

const SongColumnKind& SongColumnKindOf(int kind) { return kKinds[kind]; }

SongColumnSettings::SongColumnSettings() {
  for (int k = 0; k < kSongColumnCount; ++k) {
    shown.push_back(k);
    widths[static_cast<std::size_t>(k)] = kKinds[k].width;
  }
}

std::string SongColumnsPath(const std::string& settingspath) {
  if (settingspath.empty()) return {};
  const std::size_t slash = settingspath.rfind('/');
  const std::size_t dot = settingspath.rfind('.');
  // A dot counts only in the file name: "/a/list.svs" becomes "/a/list.svc", but "/a.b/list"
  // becomes "/a.b/list.svc".
  const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (extension ? settingspath.substr(0, dot) : settingspath) + ".svc";
}

int LoadSongColumns(const std::string& path, SongColumnSettings* settings) {
  *settings = SongColumnSettings{};
  return ReadKeyValueFile(path, "LoadSongColumns",
                          [settings](std::string_view key, std::string_view value) {
                            return Apply(key, value, settings);
                          });
}

int SaveSongColumns(const std::string& path, const SongColumnSettings& settings) {
  std::string shown;
  for (int kind : settings.shown) {
    // A kind out of range would index past the table.
    if (kind < 0 || kind >= kSongColumnCount) continue;
    if (!shown.empty()) shown += ',';
    shown += kKinds[kind].key;
  }
  return WriteKeyValueFile(path, "SaveSongColumns", [&](std::FILE* f) {
    // With nothing to show the title column is written, since ParseShown refuses an empty list.
    std::fprintf(f, "columns=%d\nshown=%s\n", settings.columns ? 1 : 0,
                 shown.empty() ? kKinds[kColumnTitle].key : shown.c_str());
    for (int k = 0; k < kSongColumnCount; ++k)
      std::fprintf(f, "%s%s=%d\n", kWidthPrefix, kKinds[k].key,
                   std::clamp(settings.widths[static_cast<std::size_t>(k)], kSongColumnMinWidth,
                              kSongColumnMaxWidth));
  });
}
