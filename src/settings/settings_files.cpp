#include "settings/settings_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/app_paths.h"
#include "core/player_state.h"
#include "core/status.h"
#include "platform/file_utils.h"
#include "platform/instances.h"
#include "platform/log.h"
#include "screen/widget_access.h"
#include "settings/default_settings.h"
#include "settings/replacing_file.h"

std::string g_settingspath;
std::string g_lastloadedpath;

namespace {

constexpr int64_t kRecordBytes = kSettingsRecordSize;
constexpr int64_t kVersionBytes = sizeof(Settings::version);

// A read-only file descriptor, closed when it goes.
class ReadFd {
 public:
  explicit ReadFd(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadFd() {
    if (fd_ >= 0) close(fd_);
  }
  ReadFd(const ReadFd&) = delete;
  ReadFd& operator=(const ReadFd&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Size of a regular file, -1 for anything else.
  int64_t Size() const {
    struct stat st{};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
  }
  // Reads up to length bytes at offset; the number read.
  int64_t ReadAt(int64_t offset, void* dst, int64_t length) const {
    auto* p = static_cast<char*>(dst);
    int64_t done = 0;
    while (done < length) {
      ssize_t n = pread(fd_, p + done, static_cast<size_t>(length - done), offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
    }
    return done;
  }

 private:
  int fd_;
};

bool VersionIsOurs(const char* version) {
  return std::memcmp(version, kSettingsVersion, sizeof kSettingsVersion - 1) == 0;
}

// True when the file at fd ends with our version text.
bool TailVersionIsOurs(const ReadFd& fd, int64_t size) {
  char version[kVersionBytes];
  if (size < kVersionBytes) return false;
  if (fd.ReadAt(size - kVersionBytes, version, kVersionBytes) != kVersionBytes) return false;
  return VersionIsOurs(version);
}

// Terminates a fixed text field read from a file.
template <size_t N>
void Terminate(char (&text)[N]) {
  text[N - 1] = '\0';
}

// Holds value to lo..hi, putting fallback in its place when it is outside.
void Hold(int32_t* value, int32_t lo, int32_t hi, int32_t fallback) {
  if (*value < lo || *value > hi) *value = fallback;
}

// The window geometry checks of one size set against the screen.
void ValidateGeometry(Settings* s, int set, int screenw, int screenh) {
  const int32_t mainhdefault = set == 0 ? 336 : 124;
  int32_t& mainx = s->mainx[set];
  int32_t& mainy = s->mainy[set];
  int32_t& mainw = s->mainw[set];
  int32_t& mainh = s->mainh[set];
  if (mainx < -20) mainx = 1;
  if (mainy < 0) mainy = 42;
  if (s->eqx[set] < -20) s->eqx[set] = 1;
  if (s->eqy[set] < -20) s->eqy[set] = 378;
  if (s->listx[set] < -20) s->listx[set] = 313;
  if (s->listy[set] < -20) s->listy[set] = 42;
  if (mainw < 20) mainw = 312;
  if (mainh < 20) mainh = mainhdefault;
  if (s->eqw[set] < 0) s->eqw[set] = 762;
  if (s->eqh[set] < 0) s->eqh[set] = 308;
  if (s->listw[set] < 0) s->listw[set] = 450;
  if (s->listh[set] < 0) s->listh[set] = 336;
  if (mainx > screenw) mainx = 1;
  if (mainy > screenh) mainy = 42;
  // Distances are taken in 64 bits: a coordinate from a file may be anything.
  auto room = [](int32_t screen, int32_t at) { return static_cast<int64_t>(screen) - at; };
  if (mainw >= room(screenw, mainx)) mainw = 312;
  if (mainh >= room(screenh, mainy)) mainh = mainhdefault;
  if (s->eqw[set] >= room(screenw, s->eqx[set])) s->eqw[set] = 762;
  if (s->eqh[set] >= room(screenh, s->eqy[set])) s->eqh[set] = 308;
  if (s->listw[set] > room(screenw, s->listx[set])) s->listw[set] = 450;
  if (s->listh[set] >= room(screenh, s->listy[set])) s->listh[set] = 336;
  for (int32_t& column : s->listcolumns[set]) column = std::max(column, s->listw[set] - 20);
}

// Reads the current list's settings file: its marks into l_songrec (at most g_nsongs,
// counted in *marksread) and its record into g_sets and g_savedsets. True when the
// record was read; the file must then have our version and, for a list that is not a
// temporary one, exactly the size of its marks and a record.
bool ReadListSettingsFile(bool temporary, size_t* marksread) {
  *marksread = 0;
  ReadFd fd(g_settingspath);
  if (!fd.ok()) return false;
  const int64_t size = fd.Size();
  if (size < kRecordBytes || !TailVersionIsOurs(fd, size)) return false;
  const int64_t n = g_nsongs > 0 ? g_nsongs : 0;
  if (!temporary && size != 2 * n + kRecordBytes) return false;
  const int64_t inFile = (size - kRecordBytes) / 2;
  const int64_t wanted = std::min<int64_t>({n, inFile, static_cast<int64_t>(l_songrec.size())});
  if (wanted > 0) *marksread = static_cast<size_t>(fd.ReadAt(0, l_songrec.data(), 2 * wanted) / 2);
  Settings record;
  if (fd.ReadAt(size - kRecordBytes, &record, kRecordBytes) != kRecordBytes) return false;
  g_sets = record;
  g_savedsets = record;
  g_lastloadedpath = g_settingspath;
  return true;
}

// The file is written anew from the saved image (which the caller set) and becomes the
// one loaded last. 0, or the LoadSettings code of the failing step.
int RewriteListSettings(bool zeromarks) {
  if (zeromarks && g_nsongs > 0 && ZeroSongRec(&l_songrec) != 0) return 5;
  g_savedsets = g_sets;
  if (SaveSettings() != 0) return 6;
  g_lastloadedpath = g_settingspath;
  return 0;
}

}  // namespace

void StampSettingsVersion(Settings* s) {
  std::memset(s->version, 0, sizeof s->version);
  std::memcpy(s->version, kSettingsVersion, sizeof kSettingsVersion);
}

bool IsAudioCdListCurrent() {
  return !g_cdalistpath.empty() && g_cdalistpath == g_songlistpath;
}

int SetSettingsPath() {
  g_settingspath.clear();
  if (g_songlistpath[0] == '\0') return 1;
  char name[kPathCapacity];
  if (FilenameFromPathname(g_songlistpath, name, sizeof name) != 0) {
    svLog("SetSettingsPath failed to get filename from '%s'", g_songlistpath);
    return 2;
  }
  CutExtension(name);
  g_settingspath = g_settingsdir + kPathSep + name + ".svs";
  return 0;
}

int AllocSongRec(std::vector<uint16_t>* rec) {
  if (rec == nullptr) {
    svLog("AllocSongRec null ppsongrec");
    return 1;
  }
  std::vector<uint16_t>().swap(*rec);
  const bool cda = IsAudioCdListCurrent();
  if (g_nsongs <= 0) {
    if (cda) return 0;
    svLog("AllocSongRec failed");
    return 1;
  }
  try {
    rec->reserve(static_cast<size_t>(g_nsongs));
  } catch (const std::bad_alloc&) {
    if (cda) return 0;
    svLog("AllocSongRec failed");
    return 1;
  }
  return ZeroSongRec(rec);
}

int ZeroSongRec(std::vector<uint16_t>* rec) {
  if (rec == nullptr) {
    svLog("cannot reset settings, null settings pointer");
    return 1;
  }
  if (g_nsongs <= 0) {
    svLog("ZeroSongRec cannot reset settings");
    return 1;
  }
  try {
    rec->assign(static_cast<size_t>(g_nsongs), 0);
  } catch (const std::bad_alloc&) {
    svLog("cannot reset settings, null settings pointer");
    return 1;
  }
  return 0;
}

int LoadSettings() {
  const bool cda = IsAudioCdListCurrent();
  if (g_nsongs <= 0 && !cda) {
    svLog("LoadSettings cannot load settings");
    return 1;
  }
  g_nplayed = 0;
  if (g_settingspath.empty()) {
    svLog("LoadSettings cannot load settings, no file name");
    return 2;
  }
  if (AllocSongRec(&l_songrec) != 0 && !cda) return 3;

  // The dropped-files and Audio CD lists are remade all the time: their marks never
  // survive, and their settings in memory stay while their file is the one last loaded.
  const bool temporary = g_settingspath == g_dropsetspath || g_settingspath == g_cdasetspath;
  const bool readfile = !temporary || g_settingspath != g_lastloadedpath;
  const size_t n = g_nsongs > 0 ? static_cast<size_t>(g_nsongs) : 0;
  size_t marksread = 0;
  const bool recordread = readfile && ReadListSettingsFile(temporary, &marksread);

  if (readfile && !recordread) {
    if (LoadDefaultSettings() != 0) return 4;
    if (int r = RewriteListSettings(true); r != 0) return r;
  } else if (recordread && marksread < n) {
    if (int r = RewriteListSettings(true); r != 0) return r;
  }

  if (temporary) std::fill(l_songrec.begin(), l_songrec.end(), 0);
  g_nplayed = static_cast<int32_t>(
      std::count_if(l_songrec.begin(), l_songrec.end(), [](uint16_t mark) { return mark != 0; }));

  ValidateSettings();
  if (recordread) {
    ValidateRecord(&g_savedsets);
    if (g_instance == 1) SetMultipleInstances(svSetLoad(g_sets.multipleinstances) != 0);
  }
  return 0;
}

int SaveSettings() {
  const bool cda = IsAudioCdListCurrent();
  if (g_nsongs <= 0 && !cda) {
    svLog("SaveSettings failed");
    return 1;
  }
  const size_t n = g_nsongs > 0 ? static_cast<size_t>(g_nsongs) : 0;
  if (l_songrec.size() < n) {
    svLog("SaveSettings failed, NULL l_songrec pointer");
    return 2;
  }
  ReplacingFile out(g_settingspath);
  FILE* f = g_settingspath.empty() ? nullptr : out.Open();
  if (f == nullptr) {
    svLog("SaveSettings svfopen failed on '%s'", g_settingspath.c_str());
    return 3;
  }
  const size_t written = n > 0 ? std::fwrite(l_songrec.data(), sizeof(uint16_t), n, f) : 0;
  if (written != n) {
    svLog("SaveSettings fwrite %d records instead of %d in '%s'", static_cast<int>(written),
          static_cast<int>(n), g_settingspath.c_str());
    return 4;
  }
  StampSettingsVersion(&g_sets);
  StampSettingsVersion(&g_savedsets);
  const size_t blocks = std::fwrite(&g_savedsets, sizeof g_savedsets, 1, f);
  if (blocks != 1) {
    svLog("SaveSettings blocks=%d fwrite '%s'", static_cast<int>(blocks), g_settingspath.c_str());
    return 5;
  }
  if (int error = out.Commit(); error != 0) {
    svLog("SaveSettings replacing the file failed errno=%d '%s'", error, g_settingspath.c_str());
    return 5;
  }
  return 0;
}

void ValidateRecord(Settings* s) {
  int screenw = 0, screenh = 0;
  DisplayGetSize(&screenw, &screenh);

  // Texts from a file may lack their terminator; arrays are indexed by these fields.
  Terminate(s->vdiskfolder);
  Terminate(s->version);
  for (EqPreset& preset : s->eqpresets) Terminate(preset.name);
  for (OutputSlot& slot : s->outputs) Terminate(slot.folder);

  if (s->aboutx < -20) s->aboutx = 1;
  if (s->abouty < -20) s->abouty = 1;
  if (s->viewx < -20) s->viewx = 300;
  if (s->viewy < -20) s->viewy = 1;
  if (s->keysx < -20) s->keysx = 200;
  if (s->keysy < -20) s->keysy = 1;
  for (int set = 0; set < 2; ++set) ValidateGeometry(s, set, screenw, screenh);

  const int32_t volumemax = s->volumesplit == 1 ? 2000 : 1000;
  Hold(&s->volumeleft, 0, volumemax, 500);
  Hold(&s->volumeright, 0, volumemax, 500);
  Hold(&s->stereowidth, 0, 100, 50);
  Hold(&s->monomix, 0, 100, 50);
  Hold(&s->limiterlevel, 0, 64, 32);
  Hold(&s->buffersize, 16, 2047, 16);  // below 16 MB the song memory would be empty
  Hold(&s->buffermode, 0, 2, 0);
  Hold(&s->output, 0, 4, 0);
  Hold(&s->eqpreset, 0, kEqPresetCount - 1, 0);
  Hold(&s->altsizes, 0, 1, 0);
  Hold(&s->titlemode, 0, 2, 0);
  for (EqPreset& preset : s->eqpresets) {
    Hold(&preset.preamp, -16, 16, 0);
    for (int32_t& band : preset.bands) Hold(&band, 0, 64, 32);
  }
  for (int type = 1; type <= 4; ++type) {
    OutputSlot& slot = s->outputs[kOutputSlotOfType[type]];
    if (slot.format != kOutputFormatOfType[type]) FactoryOutputSlot(type, &slot);
  }
}

void ValidateSettings() { ValidateRecord(&g_sets); }

int ReadSettingsTail(const std::string& path, Settings* out) {
  ReadFd fd(path);
  if (!fd.ok()) return kTailNoFile;
  const int64_t size = fd.Size();
  if (size < 0) return kTailShort;
  if (!TailVersionIsOurs(fd, size)) return kTailVersion;
  if (size < kRecordBytes) return kTailShort;
  Settings record;
  if (fd.ReadAt(size - kRecordBytes, &record, kRecordBytes) != kRecordBytes) return kTailShort;
  *out = record;
  return kTailRead;
}

