#include "platform/file_utils.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/home_folder.h"
#include "platform/log.h"
#include "platform/paths_limits.h"

namespace {

constexpr char kVdiskTmpName[] = "svvdisktmp";

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool Empty(const char* text) { return text == nullptr || *text == '\0'; }

// Copies text into buf when it fits with its zero; else false.
bool CopyOut(const std::string& text, char* buf, size_t size) {
  if (buf == nullptr || text.size() >= size) return false;
  std::memcpy(buf, text.c_str(), text.size() + 1);
  return true;
}

// The last element of a folder path, trailing separators ignored.
std::string LastElement(const char* path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == kPathSep) p.pop_back();
  size_t sep = p.rfind(kPathSep);
  return sep == std::string::npos ? p : p.substr(sep + 1);
}

// True for "svvdisktmp" followed by an instance number: the only folders svClearDir
// may empty. A path that merely contains the name ("svvdisktmp1/..") is not one.
bool IsVdiskTmpFolder(const char* path) {
  std::string last = LastElement(path);
  size_t n = sizeof kVdiskTmpName - 1;
  if (last.compare(0, n, kVdiskTmpName) != 0 || last.size() == n) return false;
  return last.find_first_not_of("0123456789", n) == std::string::npos;
}

bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

// Skips a run of CR and LF. Returns false on a read error.
bool SkipLineEnds(FILE* f) {
  int c;
  while ((c = std::getc(f)) != EOF && IsLineEnd(c)) {
  }
  if (c != EOF) return std::ungetc(c, f) != EOF;
  return !std::ferror(f);
}

}  // namespace

// ---- Files and folders ------------------------------------------------------------------

FILE* svfopen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  std::string m = mode;
  if (m.find('e') == std::string::npos) m += 'e';  // close-on-exec
  return std::fopen(path, m.c_str());
}

int svunlink(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return unlink(path);
}

int svCreateDir(const char* path) {
  if (Empty(path)) {
    svLog("svCreateDir null dirname");
    return 1;
  }
  if (mkdir(path, 0777) != 0) {
    svLog("svCreateDir failed errno=%d '%s'", errno, path);
    return 1;
  }
  return 0;
}

namespace {
// True when path exists (links followed) and has the file type type; an empty path
// logs emptytext.
bool PathIs(const char* path, mode_t type, const char* emptytext) {
  if (Empty(path)) {
    svLog("%s", emptytext);
    return false;
  }
  struct stat st{};
  return stat(path, &st) == 0 && (st.st_mode & S_IFMT) == type;
}
}  // namespace

bool svFileExists(const char* path) { return PathIs(path, S_IFREG, "svFileExists null filepath"); }
bool svDirExists(const char* path) { return PathIs(path, S_IFDIR, "svDirExists null dirname"); }

int svClearDir(const char* dir) {
  if (Empty(dir)) {
    svLog("svClearDir null dirpath");
    return 1;
  }
  if (!IsVdiskTmpFolder(dir)) {
    svLog("svClearDir '%s' not in '%s'", kVdiskTmpName, dir);
    return 1;
  }
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) {
    svLog("svClearDir cannot list errno=%d '%s'", ec.value(), dir);
    return 1;
  }
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string entry = it->path().string();
    if (unlink(entry.c_str()) != 0) svLog("svClearDir unlink errno=%d '%s'", errno, entry.c_str());
  }
  if (ec) {
    svLog("svClearDir cannot list errno=%d '%s'", ec.value(), dir);
    return 1;
  }
  return 0;
}

int svFileCopy(const char* from, const char* to) {
  if (Empty(from)) {
    svLog("svFileCopy null frompath");
    return 1;
  }
  if (Empty(to)) {
    svLog("svFileCopy null topath");
    return 1;
  }
  File in(std::fopen(from, "rbe"));
  struct stat srcst{};
  if (!in || fstat(fileno(in.get()), &srcst) != 0) {
    svLog("svFileCopy fopen errno=%d '%s'", errno, from);
    return 1;
  }
  // The target is opened without truncation first: only once it is known not to be
  // the source under another name (a hard link, a symbolic link, "./x") may it be cut.
  int fd = open(to, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    svLog("svFileCopy fopen errno=%d '%s'", errno, to);
    return 1;
  }
  struct stat dstst{};
  if (fstat(fd, &dstst) == 0 && dstst.st_dev == srcst.st_dev && dstst.st_ino == srcst.st_ino) {
    close(fd);
    svLog("svFileCopy '%s' and '%s' are the same file", from, to);
    return 1;
  }
  File out;
  if (ftruncate(fd, 0) != 0 || !(out = File(fdopen(fd, "wb")))) {
    svLog("svFileCopy fopen errno=%d '%s'", errno, to);
    close(fd);
    return 1;
  }
  int result = 0;
  char block[64 * 1024];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, in.get())) > 0) {
    if (std::fwrite(block, 1, n, out.get()) != n) {
      svLog("svFileCopy fwrite errno=%d '%s'", errno, to);
      result = 1;
      break;
    }
  }
  if (result == 0 && std::ferror(in.get())) {
    svLog("svFileCopy fread errno=%d '%s'", errno, from);
    result = 2;
  }
  if (std::fclose(in.release()) != 0) {
    svLog("svFileCopy fclose errno=%d '%s'", errno, from);
    if (result == 0) result = 3;
  }
  if (std::fclose(out.release()) != 0) {
    svLog("svFileCopy fclose errno=%d '%s'", errno, to);
    if (result == 0) result = 4;
  }
  return result;
}

// ---- Folders of the program --------------------------------------------------------------

char* svgetcwd(char* buf, size_t size) {
  if (buf == nullptr || size == 0 || getcwd(buf, size) == nullptr) {
    svLog("svgetcwd getcwd errno=%d", buf == nullptr || size == 0 ? EINVAL : errno);
    return nullptr;
  }
  return buf;
}

char* svgetsonivardir(char* buf, size_t size) {
  HomeFolderFacts facts;
  if (!ReadHomeFolderFacts(facts)) return nullptr;
  std::string home = ChooseHomeFolder(facts);
  if (home.empty()) {
    svLog("svgetsonivardir no home folder: neither XDG_DATA_HOME nor HOME is set");
    return nullptr;
  }
  if (!CopyOut(home, buf, size)) {
    svLog("svgetsonivardir home folder does not fit %zu bytes '%s'", size, home.c_str());
    return nullptr;
  }
  // The user's data folder of an installed program may not exist yet, nor its parents.
  if (HomeIsUserDataFolder(facts)) {
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    if (ec) {
      svLog("svgetsonivardir create_directories errno=%d '%s'", ec.value(), home.c_str());
      return nullptr;
    }
  }
  return buf;
}

// ---- Paths ------------------------------------------------------------------------------------

int FilenameFromPathname(const char* path, char* out, size_t outsize) {
  if (Empty(path) || out == nullptr) return 1;
  const char* sep = std::strrchr(path, kPathSep);
  const char* name = sep == nullptr ? path : sep + 1;
  if (*name == '\0') return 1;
  if (!CopyOut(name, out, outsize)) {
    svLog("FilenameFromPathname name does not fit %zu bytes '%s'", outsize, path);
    return 1;
  }
  return 0;
}

int CutExtension(char* path) {
  if (Empty(path)) return 0;
  char* sep = std::strrchr(path, kPathSep);
  char* dot = std::strrchr(sep == nullptr ? path : sep + 1, '.');
  if (dot != nullptr) *dot = '\0';
  return 1;
}

bool HasExtension(const char* path, const char* ext) {
  if (Empty(path) || Empty(ext)) return false;
  size_t lp = std::strlen(path);
  size_t le = std::strlen(ext);
  return lp > le && strcasecmp(path + (lp - le), ext) == 0;
}

// ---- Texts -------------------------------------------------------------------------------------

int StrEqualNoCase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 1;
  return strcasecmp(a, b) == 0 ? 0 : 1;
}

const char* StrFindNoCase(const char* text, const char* word) {
  if (text == nullptr || word == nullptr) return nullptr;
  return strcasestr(text, word);
}

int ParseDecimal(const char* text, int32_t* out) {
  if (text == nullptr || out == nullptr) return 1;
  int32_t value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    int digit = *p - '0';
    if (value > (INT32_MAX - digit) / 10) return 1;  // the next step would overflow
    value = value * 10 + digit;
  }
  *out = value;
  return 0;
}

std::string FormatSeconds(int32_t seconds) {
  if (seconds < 0) return "?";
  char text[32];
  int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0)
    std::snprintf(text, sizeof text, "%d:%02d:%02d", h, m, s);
  else
    std::snprintf(text, sizeof text, "%d:%02d", m, s);
  return text;
}

std::string FormatMilliseconds(int32_t ms) {
  if (ms < 0) return "?";
  char text[32];
  int32_t seconds = ms / 1000;
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%d", seconds / 3600, seconds / 60 % 60,
                seconds % 60, ms / 100 % 10);
  return text;
}

char* svfgets(char* buf, size_t size, FILE* f) {
  if (buf == nullptr || f == nullptr || size < 2) {
    svLog("svfgets bad arguments buf=%p size=%zu file=%p", static_cast<void*>(buf), size,
          static_cast<void*>(f));
    return nullptr;
  }
  size_t n = 0;
  for (;;) {
    // Line ends at the start of the file are skipped first, so an empty line is never
    // returned (after a line its whole end is consumed below).
    if (!SkipLineEnds(f)) {
      svLog("svfgets 1 fgetc errno=%d", errno);
      return nullptr;
    }
    n = 0;
    int c = EOF;
    while (n < size - 1 && (c = std::getc(f)) != EOF && !IsLineEnd(c)) buf[n++] = static_cast<char>(c);
    if (c == EOF && std::ferror(f)) {
      svLog("svfgets 1 fgetc errno=%d", errno);
      return nullptr;
    }
    if (n == 0) return nullptr;  // end of file
    if (n < size - 1 || c == EOF || IsLineEnd(c)) break;
    // The buffer is full: unless the line ends right here, it is longer than the
    // buffer, and a piece of it is no path. The whole line is skipped.
    int next = std::getc(f);
    if (next == EOF || IsLineEnd(next)) {
      if (next != EOF) std::ungetc(next, f);
      break;
    }
    size_t length = n + 1;
    while ((c = std::getc(f)) != EOF && !IsLineEnd(c)) ++length;
    if (c == EOF && std::ferror(f)) {
      svLog("svfgets 1 fgetc errno=%d", errno);
      return nullptr;
    }
    svLog("svfgets line of %zu bytes longer than %zu, skipped", length, size - 1);
  }
  buf[n] = '\0';
  if (!SkipLineEnds(f)) {
    svLog("svfgets 2 fgetc errno=%d", errno);
    return nullptr;
  }
  return buf;
}

int svWinResolveShortcut(char* path, size_t /*size*/) {
  svLog("svWinResolveShortcut cannot resolve shortcut files on this system '%s'",
        path != nullptr ? path : "");
  return 1;
}
