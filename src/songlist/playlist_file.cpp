/*
 * Turns M3U, M3U8 and PLS text into a Playlist and writes entries out as M3U8. ReadPlaylist loads
 * the file with a size limit, ParsePlaylistText cuts it into lines and picks the parser, and both
 * parsers send their paths through AddEntry, where EntryPath makes them absolute or refuses them.
 * Refused entries and, later, files that do not exist are added up in skipped. The lines are views
 * into the loaded text, which has to stay alive while it is parsed. WritePlaylist goes through
 * ReplacingFile and commits only when all the text was written.
 */
#include "songlist/playlist_file.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/file_utils.h"
#include "platform/log.h"
#include "settings/replacing_file.h"
#include "songlist/list_file.h"

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int more = 0;
    unsigned min = 0;
    unsigned cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end is invalid; this also keeps s[i + k] below in range.
    if (s.size() - i <= static_cast<size_t>(more)) return false;
    for (int k = 1; k <= more; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      // Each further byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233.
      cp = (cp << 6) | (d & 0x3F);
    }
    // The minimum refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

std::string Latin1ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // 0xE9 becomes C3 A9: the top two bits go into the first byte, the low six into the second.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The lines of text; CR LF, LF and CR each end one.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // Steps over the LF of a CR LF pair, which would otherwise count as an empty line of its own.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

// A line as UTF-8: as it is in M3U8, else as it is where valid, else from Latin-1.
std::string Decoded(std::string_view line, PlaylistFormat format) {
  if (format == PlaylistFormat::kM3u8 || IsUtf8(line)) return std::string(line);
  return Latin1ToUtf8(line);
}

// "scheme://": an URI of another kind than a local path.
bool HasUriScheme(std::string_view s) {
  const size_t colon = s.find(':');
  // A single letter before the colon is left to IsForeignDrivePath; the test looks at the text
  // before the colon only, not at the slashes.
  if (colon == std::string_view::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = s[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
  }
  return true;
}

// "C:\..." or "C:/...": a drive of another system.
bool IsForeignDrivePath(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The absolute path an entry names, or false when it is not local.
bool EntryPath(std::string_view entry, const std::string& folder, std::string* path) {
  std::string p;
  // Has to come before HasUriScheme, which would match file: too and refuse it.
  if (StartsWithNoCase(entry, "file:")) {
    if (!FileUriToPath(entry, &p)) return false;
  } else if (HasUriScheme(entry) || IsForeignDrivePath(entry)) {
    return false;
  } else {
    p = std::string(entry);
  }
  std::filesystem::path full(p);
  // With folder /m/lists the entry ../a.mp3 becomes /m/a.mp3. The normalising works on the text
  // alone and does not follow links.
  if (full.is_relative()) full = std::filesystem::path(folder) / full;
  *path = full.lexically_normal().string();
  return true;
}

// Adds the entry of one playlist line, or counts it as skipped.
void AddEntry(Playlist* list, std::string_view entry, const std::string& folder, PlaylistEntry e) {
  if (!EntryPath(entry, folder, &e.path)) {
    ++list->skipped;
    return;
  }
  list->entries.push_back(std::move(e));
}

// "<seconds>[ attributes],<title>": the title follows the first comma outside quotes.
void ParseExtinf(std::string_view value, PlaylistEntry* e) {
  // In 12 logo="a,b",Song the first comma lies within quotes, so the title is Song; strtol stops
  // at the blank and gives 12.
  bool quoted = false;
  size_t comma = std::string_view::npos;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '"') quoted = !quoted;
    if (value[i] == ',' && !quoted) {
      comma = i;
      break;
    }
  }
  const std::string head(value.substr(0, comma));
  char* end = nullptr;
  const long seconds = std::strtol(head.c_str(), &end, 10);
  // No digits, a negative number or one too large for int all become -1, the mark for an unknown
  // length.
  e->seconds = end != head.c_str() && seconds >= 0 && seconds <= 0x7FFFFFFF ? static_cast<int>(seconds) : -1;
  e->title = comma == std::string_view::npos ? "" : std::string(Trimmed(value.substr(comma + 1)));
}

Playlist ParseM3u(const std::vector<std::string_view>& lines, PlaylistFormat format,
                  const std::string& folder) {
  Playlist list;
  // Holds what #EXTINF said until the next path line takes it; other # lines in between leave it
  // alone.
  PlaylistEntry pending;
  for (std::string_view raw : lines) {
    const std::string line = Decoded(Trimmed(raw), format);
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (StartsWithNoCase(line, "#EXTINF:")) ParseExtinf(std::string_view(line).substr(8), &pending);
      continue;
    }
    AddEntry(&list, line, folder, std::move(pending));
    // Starts afresh, so an entry without #EXTINF does not get the title of an earlier one.
    pending = PlaylistEntry{};
  }
  return list;
}

// N of "<key>N" (N from 1), else 0.
int KeyNumber(std::string_view key, std::string_view name) {
  // At most nine digits pass, so n stays within int; File12 gives 1 * 10 + 2 = 12, while File0 and
  // File1x give 0 and are ignored.
  if (!StartsWithNoCase(key, name) || key.size() == name.size() || key.size() > name.size() + 9) return 0;
  int n = 0;
  for (char c : key.substr(name.size())) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// hasfile tells an empty FileN= line, counted as skipped, from a number that has only a title or
// length, which is dropped uncounted.
struct PlsEntry {
  std::string file, title;
  int seconds = -1;
  bool hasfile = false;
};

Playlist ParsePls(const std::vector<std::string_view>& lines, const std::string& folder) {
  // Ordered by number, so File2 written ahead of File1 still comes second; a repeated key replaces
  // the earlier value.
  std::map<int, PlsEntry> byn;
  bool inplaylist = true;  // keys before any section count
  for (std::string_view raw : lines) {
    const std::string line = Decoded(Trimmed(raw), PlaylistFormat::kPls);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      inplaylist = strcasecmp(line.c_str(), "[playlist]") == 0;
      continue;
    }
    const size_t eq = line.find('=');
    if (!inplaylist || eq == std::string::npos) continue;
    const std::string_view key = Trimmed(std::string_view(line).substr(0, eq));
    const std::string value(Trimmed(std::string_view(line).substr(eq + 1)));
    if (int n = KeyNumber(key, "File"); n > 0) {
      byn[n].file = value;
      byn[n].hasfile = true;
    } else if (int t = KeyNumber(key, "Title"); t > 0) {
      byn[t].title = value;
    } else if (int l = KeyNumber(key, "Length"); l > 0) {
      char* end = nullptr;
      const long seconds = std::strtol(value.c_str(), &end, 10);
      byn[l].seconds = end != value.c_str() && seconds >= 0 && seconds <= 0x7FFFFFFF ? static_cast<int>(seconds) : -1;
    }
  }
  Playlist list;
  for (auto& [n, pls] : byn) {
    if (!pls.hasfile) continue;
    if (pls.file.empty()) {
      ++list.skipped;
      continue;
    }
    AddEntry(&list, pls.file, folder, PlaylistEntry{"", std::move(pls.title), pls.seconds});
  }
  return list;
}

}  // namespace

PlaylistFormat PlaylistFormatOf(const char* path) {
  if (path == nullptr) return PlaylistFormat::kNone;
  if (HasExtension(path, ".m3u")) return PlaylistFormat::kM3u;
  if (HasExtension(path, ".m3u8")) return PlaylistFormat::kM3u8;
  if (HasExtension(path, ".pls")) return PlaylistFormat::kPls;
  return PlaylistFormat::kNone;
}

bool FileUriToPath(std::string_view uri, std::string* path) {
  if (!StartsWithNoCase(uri, "file:")) return false;
  std::string_view rest = uri.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view host = rest.substr(0, slash);
    // The size test turns the prefix match into an exact one, so localhost2 is refused.
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) return false;
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest[0] != '/') return false;
  std::string out;
  out.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    // A % without two hex digits after it stays as it is, so 100%.mp3 keeps its name.
    if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 && HexDigit(rest[i + 2]) >= 0) {
      const char c = static_cast<char>(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
      // A NUL would cut the path short, and CR or LF would split it where lists hold one path per
      // line.
      if (c == '\0' || c == '\r' || c == '\n') return false;
      out += c;
      i += 2;
    } else {
      out += rest[i];
    }
  }
  *path = std::move(out);
  return true;
}

Playlist ParsePlaylistText(std::string_view text, PlaylistFormat format, const std::string& folder) {
  // Left in, these bytes would be part of the first line and hide a leading #.
  if (text.substr(0, 3) == kBom) text.remove_prefix(3);
  const std::vector<std::string_view> lines = Lines(text);
  if (format == PlaylistFormat::kPls) return ParsePls(lines, folder);
  if (format == PlaylistFormat::kNone) return Playlist{};
  return ParseM3u(lines, format, folder);
}

int ReadPlaylist(const char* path, Playlist* out) {
  *out = Playlist{};
  StdioFile in(svfopen(path, "rb"));
  if (!in) {
    svLog("ReadPlaylist svfopen failed on '%s'", path);
    return 1;
  }
  std::string text;
  char buf[8192];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0) {
    // Tested before the append, so text never grows past the limit; too large a file gives no
    // entries at all.
    if (static_cast<long>(text.size() + n) > kMaxPlaylistBytes) {
      svLog("ReadPlaylist larger than %ld bytes, skipped '%s'", kMaxPlaylistBytes, path);
      return 1;
    }
    text.append(buf, n);
  }
  if (std::ferror(in.get())) {
    svLog("ReadPlaylist read error errno=%d '%s'", errno, path);
    return 1;
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  Playlist parsed = ParsePlaylistText(text, PlaylistFormatOf(path), folder);
  out->skipped = parsed.skipped;
  for (PlaylistEntry& e : parsed.entries) {
    // With ec, exists reports an error as false instead of throwing, so a file that cannot be
    // looked up counts as skipped.
    std::error_code ec;
    if (std::filesystem::exists(e.path, ec))
      out->entries.push_back(std::move(e));
    else
      ++out->skipped;
  }
  if (out->skipped > 0)
    svLog("ReadPlaylist %d %s of '%s' skipped: not found or not local", out->skipped,
          out->skipped == 1 ? "entry" : "entries", path);
  return 0;
}

std::string M3u8Text(const std::vector<PlaylistEntry>& entries) {
  std::string text = "#EXTM3U\n";
  for (const PlaylistEntry& e : entries) {
    if (!e.title.empty() || e.seconds >= 0) {
      std::string title = e.title;
      if (title.empty()) title = std::filesystem::path(e.path).stem().string();
      // A line end within the title would start a new line, which a reader would take for a path.
      for (char& c : title)
        if (c == '\r' || c == '\n') c = ' ';
      text += "#EXTINF:" + std::to_string(e.seconds >= 0 ? e.seconds : -1) + "," + title + "\n";
    }
    text += e.path + "\n";
  }
  return text;
}

int WritePlaylist(const char* path, const std::vector<PlaylistEntry>& entries) {
  ReplacingFile file(path);
  FILE* f = file.Open();
  int error = 0;
  if (f == nullptr) {
    // errno may still be 0 after a failure; EIO keeps error nonzero so the failure is reported.
    error = errno != 0 ? errno : EIO;
  } else {
    const std::string text = M3u8Text(entries);
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) error = errno != 0 ? errno : EIO;
    if (error == 0) error = file.Commit();
  }
  if (error != 0) {
    file.Abandon();
    svLog("WritePlaylist cannot write errno=%d '%s'", error, path);
    return 1;
  }
  return 0;
}
