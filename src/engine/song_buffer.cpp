#include "engine/song_buffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "platform/app_paths.h"
#include "engine/file_conversion.h"
#include "engine/next_song.h"
#include "engine/page_mapper.h"
#include "core/player_state.h"
#include "core/status.h"
#include "core/text_format.h"
#include "core/song_types.h"
#include "platform/file_utils.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "screen/widget_access.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "songlist/list_file.h"
#include "songlist/open_list.h"

namespace {

struct FreeDeleter {
  void operator()(unsigned char* p) const { std::free(p); }
};

// The song memory: one block for the whole group.
std::unique_ptr<unsigned char, FreeDeleter> g_songmem;
int64_t g_songmemsize = 0;
int32_t g_songmemmb = 0;  // buffer size setting the memory was taken for
// Maps the song memory's pages ahead of the fill; declared after the memory, so that
// at exit it stops before the memory goes.
PageMapper g_pagemapper;
std::string g_vdisktmpdir;

// The size of an open file, or -1.
int64_t OpenFileSize(FILE* f) {
  struct stat st {};
  if (fstat(fileno(f), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

// Asks the kernel to start reading the file at path (its first 64 MB), so that its reads
// are under way while the song before it is read. Only a hint: failures are ignored.
void PrefetchFile(const std::string& path) {
  constexpr off_t kPrefetchBytes = off_t{64} << 20;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  posix_fadvise(fd, 0, kPrefetchBytes, POSIX_FADV_WILLNEED);
  close(fd);
}

// The song that the next GetNextSong is likely to choose after index, going through
// the list in order; -1 when that cannot be told without choosing (Random, a request)
// or the list ends.
int32_t LikelyNext(int32_t index, const std::vector<uint16_t>& marks) {
  if (g_sets.random != 0 || g_request >= 2) return -1;
  int32_t next = std::max(index + 1, 0);
  if (g_sets.repeatplayed == 0)
    while (next < g_nsongs && marks[static_cast<std::size_t>(next)] != 0) ++next;
  return next < g_nsongs ? next : -1;
}

// The fill will write the song memory up to dest + bytes: its pages are mapped ahead.
void WantSongMemPages(const unsigned char* dest, int64_t bytes) {
  const auto base = reinterpret_cast<uintptr_t>(g_songmem.get());
  const auto at = reinterpret_cast<uintptr_t>(dest);
  if (base != 0 && at >= base) g_pagemapper.Want(static_cast<int64_t>(at - base) + bytes);
}

// True when something of that name exists (a file, a folder, a dangling link).
bool EntryExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Lines of one kind that a fill logs one by one up to kListedNotPlayable; the rest are
// counted in one line at the end, so that a list of many such songs neither fills the
// log nor reaches the error-burst limit that stops playback.
class CappedLog {
 public:
  // more: the format of the counting line, whose %d is the number not logged.
  explicit CappedLog(const char* more) : more_(more) {}
  ~CappedLog() {
    if (count_ > kListedNotPlayable) svLog(more_, count_ - kListedNotPlayable);
  }
  CappedLog(const CappedLog&) = delete;
  CappedLog& operator=(const CappedLog&) = delete;
  // Counts one more: true when it is to be logged on its own.
  bool Next() { return ++count_ <= kListedNotPlayable; }

 private:
  const char* more_;
  int count_ = 0;
};

// The songs of the current list file as the fill meets them: each line is read, tested
// and (when not playable) logged once per fill, however many songs are looked up.
class ListSongs {
 public:
  explicit ListSongs(FILE* f) : f_(f) {}
  ListSongs(const ListSongs&) = delete;
  ListSongs& operator=(const ListSongs&) = delete;

  // The path of the song with list index index, or nullptr when the file ends first.
  const std::string* Find(int32_t index) {
    if (index < 0) return nullptr;
    while (songs_.size() <= static_cast<std::size_t>(index)) {
      if (!ReadLine()) return nullptr;
    }
    return &songs_[static_cast<std::size_t>(index)];
  }
  // The last line read from the file.
  const std::string& LastLine() const { return last_; }

 private:
  // Reads the next line into songs_ when it is a playable song. False at the end.
  bool ReadLine() {
    if (end_) return false;
    // Something else may have moved the shared handle between two songs of the fill.
    if (std::fseek(f_, pos_, SEEK_SET) != 0) {
      svLog("FillSongBuffer fseek failed errno=%d on songlist '%s'", errno, g_songlistpath);
      end_ = true;
      return false;
    }
    char line[kPathCapacity];
    if (svfgets(line, sizeof line, f_) == nullptr) {
      end_ = true;
      return false;
    }
    pos_ = std::ftell(f_);
    last_ = line;
    if (IsCommentLine(line)) return true;
    if (!FileIsPlayableNow(line)) {
      if (notplayable_.Next()) svLog("FillSongBuffer file not playable or not found: '%s'", line);
      return true;
    }
    songs_.emplace_back(line);
    return true;
  }

  FILE* f_;
  long pos_ = 0;
  bool end_ = false;
  std::deque<std::string> songs_;  // grows at its end: the paths handed out stay put
  std::string last_;
  CappedLog notplayable_{"FillSongBuffer %d more lines not playable or not found"};
};

// Ends a fill that went wrong: the session stops.
int AbortFill() {
  g_playing = 0;
  g_keeploaded = 0;
  g_stopall = 1;
  return 1;
}

// The room of a fill by mode; false (logged) when the mode's store is not ready.
bool PrepareFill(int mode, int64_t* room) {
  switch (mode) {
    case kBufferMemory:
      std::fill(std::begin(g_songmemptr), std::end(g_songmemptr), nullptr);
      g_songmemptr[0] = g_songmem.get();
      *room = g_songmemsize;
      g_pagemapper.Want(0);
      return true;
    case kBufferVirtualDisk: {
      *room = int64_t{g_sets.buffersize} * kMegabyte;
      if (g_vdisktmpdir.empty() && VDiskCheck() != 0) {
        svLog("FillSongBuffer no virtual disk folder '%s'", g_sets.vdiskfolder);
        return false;
      }
      const char* dir = g_vdisktmpdir.c_str();
      if (svDirExists(dir)) {
        if (svClearDir(dir) != 0) {
          svLog("FillSongBuffer svClearDir failed on '%s'", dir);
          return false;
        }
      } else if (svCreateDir(dir) != 0) {
        svLog("svCreateDir failed on '%s'", dir);
        return false;
      }
      return true;
    }
    case kBufferDirect:
      *room = 0;
      g_nloaded = 0;
      return true;
    default:
      svLog("FillSongBuffer error bad dest");
      return false;
  }
}

// The starting point of GetNextSong: the index "before" the first song of the group.
int32_t FirstIndex(int mode) {
  if (mode != kBufferDirect || g_sets.repeatplayed == 0 || g_sets.random != 0) return -1;
  // Direct mode going through the list in order: on from the song loaded last.
  int32_t index = l_songsindex[0];
  if (g_directback != 0) {
    g_directback = 0;
    index -= 2;
    if (index < -1) index = g_nsongs - 2;  // before the first song: the last one
  } else if (g_directfwd != 0) {
    g_directfwd = 0;
    if (index >= g_nsongs) index = -1;
  }
  return index;
}

// The songs of a fill larger than the whole song memory or virtual disk: each plays from
// its own file, as in Direct mode, and is logged (up to the cap of CappedLog).
class LargerThanStore {
 public:
  explicit LargerThanStore(int mode)
      : memory_(mode == kBufferMemory),
        more_(memory_ ? "FillSongBuffer %d more songs larger than the song memory, played "
                        "from their files"
                      : "FillSongBuffer %d more songs larger than the virtual disk, played "
                        "from their files") {}
  void Log(const char* path, int64_t size, int64_t room) {
    if (!more_.Next()) return;
    svLog("FillSongBuffer '%s' (%lld bytes) is larger than the %s (%lld bytes), played from "
          "its file",
          path, static_cast<long long>(size), memory_ ? "song memory" : "virtual disk",
          static_cast<long long>(room));
  }

 private:
  bool memory_;
  CappedLog more_;
};

}  // namespace

int GetSongMem() {
  std::fill(std::begin(g_songmemptr), std::end(g_songmemptr), nullptr);
  uint64_t available = svAvailableMemory() + static_cast<uint64_t>(g_songmemsize);
  int64_t size = static_cast<int64_t>(std::min<uint64_t>(available, INT64_MAX)) - kSongMemReserve;
  if (size <= 0) {
    FreeSongMem();
    svLog("GetSongMem got %llu, cannot leave %lld", static_cast<unsigned long long>(available),
          static_cast<long long>(kSongMemReserve));
    return 1;
  }
  size = std::min({size, kSongMemMax, int64_t{g_sets.buffersize} * kMegabyte});
  if (size <= 0) {
    FreeSongMem();
    svLog("GetSongMem buffer size %d MB", g_sets.buffersize);
    return 1;
  }
  g_songmemmb = g_sets.buffersize;
  // A block of that size is already taken: it serves again, its pages already mapped.
  if (g_songmem && g_songmemsize == size) return 0;
  FreeSongMem();
  // Page-aligned, so that its pages can be mapped ahead of the fill in whole steps.
  const auto page = static_cast<int64_t>(sysconf(_SC_PAGESIZE));
  g_songmem.reset(static_cast<unsigned char*>(
      std::aligned_alloc(static_cast<std::size_t>(page),
                         static_cast<std::size_t>((size + page - 1) / page * page))));
  if (!g_songmem) {
    svLog("GetSongMem SVMALLOC failed for %lld bytes", static_cast<long long>(size));
    return 1;
  }
  g_songmemsize = size;
  g_pagemapper.Start(g_songmem.get(), size);
  return 0;
}

void FreeSongMem() {
  g_pagemapper.Stop();
  g_songmem.reset();
  g_songmemsize = 0;
  std::fill(std::begin(g_songmemptr), std::end(g_songmemptr), nullptr);
}

int64_t SongMemSize() { return g_songmemsize; }
int32_t SongMemTakenForMb() { return g_songmemmb; }

int FillSongBuffer(int mode) {
  g_songmemmb = g_sets.buffersize;
  int64_t room = 0;
  if (!PrepareFill(mode, &room)) return 1;
  if (l_songrec.empty()) {
    svLog("FillSongBuffer error NULL l_songrec");
    return 1;
  }
  if (g_nsongs <= 0) {
    svLog("FillSongBuffer no playable songs in song list");
    return 1;
  }
  std::vector<uint16_t> marks = l_songrec;
  g_nloaded = 0;
  int32_t index = FirstIndex(mode);
  std::fill(std::begin(l_songsindex), std::end(l_songsindex), -1);
  std::fill(std::begin(g_loadedfromfile), std::end(g_loadedfromfile), false);
  const int64_t store = room;  // the whole song memory or virtual disk
  ListSongs songs(g_songlistfile.get());
  LargerThanStore larger(mode);

  int i = 0;
  int skipped = 0;  // songs that could not be read
  bool noneleft = false;
  while (i < g_nsongs && i < kMaxLoaded) {
    // Between songs the toolkit runs its pending events, so that Stop is seen. (No
    // giving up of the time slice as well: nothing else waits for this thread.)
    AppYield();
    if (g_stopall.load() != 0) return AbortFill();
    int rc = GetNextSong(&index, &marks);
    if (rc == kNextSongNoneLeft) {
      noneleft = true;
      break;
    }
    if (rc != 0) {
      svLog("FillSongBuffer GetNextSong failed for '%s'", g_songlistpath);
      return AbortFill();
    }
    if (g_songlistfile == nullptr) {
      svLog("FillSongBuffer null file pointer for '%s'", g_songlistpath);
      return AbortFill();
    }
    const std::string* path = songs.Find(index);
    if (path == nullptr) {
      ShowWarning(StrFormat("FillSongBuffer song file\n\n'%s'\n\ncould not be found for index %d "
                            "in\n\n'%s'\n\nRe-open a song list or restart Sonivar",
                            songs.LastLine().c_str(), index + 1, g_songlistpath)
                      .c_str());
      return AbortFill();
    }
    std::snprintf(g_loadedpaths[i], kPathCapacity, "%s", path->c_str());
    if (mode != kBufferDirect && i + 1 < kMaxLoaded) {
      const int32_t next = LikelyNext(index, marks);
      if (const std::string* nextpath = next >= 0 ? songs.Find(next) : nullptr;
          nextpath != nullptr && HasAudioExtension(nextpath->c_str()))
        PrefetchFile(*nextpath);
    }
    char* name = g_loadednames[i];
    int64_t size = 0;
    int res = 0;
    if (!HasAudioExtension(path->c_str())) {
      // An Audio CD track: read from the drive when it plays, it takes no room.
      std::snprintf(name, kPathCapacity, "%s", path->c_str());
    } else {
      if (FilenameFromPathname(path->c_str(), name, kPathCapacity) != 0) {
        svLog("FillSongBuffer failed to get filename from '%s'", path->c_str());
        return AbortFill();
      }
      if (mode == kBufferMemory) {
        if (i == 0) SetStatus("loading memory...");
        res = FileToMem(path->c_str(), g_songmemptr[i], room, &size);
      } else if (mode == kBufferVirtualDisk) {
        if (i == 0) SetStatus("loading Virtual Disk...");
        res = FileToVDisk(path->c_str(), name, kPathCapacity, room, &size);
      }
    }
    if (res == kDoesNotFit && size > store) {
      // It would never fit: it takes no room and plays from its own file (a virtual disk
      // song plays from the list's path anyway), the group goes on.
      larger.Log(path->c_str(), size, store);
      g_loadedfromfile[i] = mode == kBufferMemory;
      size = 0;
      res = 0;
    } else if (res == kDoesNotFit) {
      // It fits an emptier store: the group ends here, and in memory mode the song comes
      // first in the next group.
      g_retrysong = mode == kBufferMemory ? index : -1;
      break;
    }
    if (res != 0) {
      // A song that cannot be read (no permission, a read error) is skipped like a
      // missing one: the others of the group still load. It counts as met for this
      // fill, so it is not chosen again until the next one.
      static const char* const kStep[] = {"FileToMem", "FileToVDisk", "FileDirect"};
      svLog("FillSongBuffer %s failed '%s', song skipped", kStep[mode], path->c_str());
      if (marks[index] < UINT16_MAX) ++marks[index];
      if (++skipped >= g_nsongs) break;
      continue;
    }
    room -= size;
    l_songsindex[i] = index;
    if (marks[index] < UINT16_MAX) ++marks[index];
    if (mode == kBufferMemory) g_songmemptr[i + 1] = g_songmemptr[i] + size;
    ++i;
    if (g_request >= 2) {  // a requested song is loaded alone
      g_request = 0;
      break;
    }
    if (mode == kBufferDirect) break;
  }

  g_nloaded = i;
  if (i > 0) {
    for (int k = 0; k < i; ++k) {
      if (l_songsindex[k] < 0 || l_songsindex[k] >= g_nsongs) {
        svLog("FillSongBuffer bad l_songsindex[%d]=%d", k, l_songsindex[k]);
        return 1;
      }
    }
    return 0;
  }
  // The session is over while its last box is up: the media controls say so.
  g_playing = 0;
  if (skipped > 0)
    ShowWarning("No song of the list could be read.\n\nSee the log for the songs skipped.");
  else if (noneleft && ConversionTitle(nullptr))
    svLog("FillSongBuffer the conversion has reached the list's end");
  else if (noneleft)
    ShowWarning(kAllPlayedWarning);
  return AbortFill();
}

int FileToMem(const char* path, unsigned char* dest, int64_t room, int64_t* size) {
  if (size != nullptr) *size = 0;
  if (path == nullptr || *path == '\0') {
    svLog("FileToMem null from filename");
    return 1;
  }
  if (dest == nullptr) {
    svLog("FileToMem null tomem");
    return 1;
  }
  // A room of 0 is a full song memory: only an empty file still fits.
  if (room < 0) {
    svLog("FileToMem null maxmem");
    return 1;
  }
  StdioFile f(svfopen(path, "rb"));
  if (!f) {
    svLog("FileToMem failed on svfopen '%s'", path);
    return 1;
  }
  int64_t filesize = OpenFileSize(f.get());
  if (filesize < 0) {
    svLog("FileToMem fstat errno=%d '%s'", errno, path);
    return 1;
  }
  if (filesize > room) {
    if (size != nullptr) *size = filesize;
    return kDoesNotFit;
  }
  // Straight from the file into the song memory, no stdio buffer in between. The whole
  // file is asked for at once, so the disk has the reads queued; while they run, the
  // pages of the song memory that will hold the song are mapped (the first fill of a
  // new song memory would otherwise take a page fault every 4 KiB inside the reads).
  // The file is taken in pieces that the kernel's readahead keeps ahead of.
  std::setvbuf(f.get(), nullptr, _IONBF, 0);
  posix_fadvise(fileno(f.get()), 0, 0, POSIX_FADV_SEQUENTIAL);
  posix_fadvise(fileno(f.get()), 0, 0, POSIX_FADV_WILLNEED);
  WantSongMemPages(dest, filesize);
  constexpr int64_t kPiece = 1 << 20;
  int64_t got = 0;
  while (got < filesize) {
    std::size_t want = static_cast<std::size_t>(std::min(kPiece, filesize - got));
    std::size_t n = std::fread(dest + got, 1, want, f.get());
    got += static_cast<int64_t>(n);
    if (n != want) break;
  }
  if (got != filesize) {
    svLog("FileToMem fread '%s' failed to read %lld bytes, ret=%lld", path,
          static_cast<long long>(filesize), static_cast<long long>(got));
    return 1;
  }
  if (size != nullptr) *size = filesize;
  return 0;
}

int FileToVDisk(const char* path, char* name, std::size_t namesize, int64_t room,
                int64_t* size) {
  if (size != nullptr) *size = 0;
  if (path == nullptr || *path == '\0') {
    svLog("FileToVDisk null from filename");
    return 1;
  }
  if (name == nullptr || *name == '\0' || namesize == 0) {
    svLog("FileToVDisk null tomem");
    return 1;
  }
  int64_t filesize;
  {
    StdioFile f(svfopen(path, "rb"));
    if (!f) {
      svLog("FileToVDisk failed to open '%s'", path);
      return 1;
    }
    filesize = OpenFileSize(f.get());
  }
  if (filesize < 0) {
    svLog("FileToVDisk fstat errno=%d '%s'", errno, path);
    return 1;
  }
  if (size != nullptr) *size = filesize;
  if (filesize > room) return kDoesNotFit;
  if (!HasAudioExtension(path)) {
    svLog("FileToVDisk not a song file '%s'", path);
    return 1;
  }
  if (g_vdisktmpdir.empty()) {
    svLog("FileToVDisk no virtual disk folder for '%s'", path);
    return 1;
  }
  // A name already taken in the folder gets a number: name1, name2, ... A name that
  // would grow past the longest file name has its end replaced by the number instead.
  constexpr std::size_t kNameMax = 255;
  constexpr int kMaxTries = 100000;
  const std::string base = name;
  std::string unique = base;
  const std::string dir = g_vdisktmpdir + kPathSep;
  for (int n = 1; EntryExists(dir + unique); ++n) {
    if (n > kMaxTries) {
      svLog("FileToVDisk no free name for '%s' in '%s'", base.c_str(), g_vdisktmpdir.c_str());
      return 1;
    }
    std::string number = std::to_string(n);
    std::size_t keep = std::min(base.size(), kNameMax - number.size());
    unique = base.substr(0, keep) + number;
  }
  if (unique.size() >= namesize) {
    svLog("FileToVDisk name too long '%s'", unique.c_str());
    return 1;
  }
  std::memcpy(name, unique.c_str(), unique.size() + 1);
  const std::string target = dir + unique;
  if (int err = svFileCopy(path, target.c_str()); err != 0) {
    svLog("FileToVDisk svFileCopy error %d '%s'", err, path);
    return 1;
  }
  return 0;
}

int VDiskCheck() {
  const char* folder = g_sets.vdiskfolder;
  if (strnlen(folder, kRecordPathSize) == kRecordPathSize) return 1;  // not terminated
  if (*folder == '\0' || !svDirExists(folder)) return 1;
  g_vdisktmpdir = std::string(folder) + kPathSep + "svvdisktmp" + std::to_string(g_instance);
  return 0;
}

const std::string& VDiskTempFolder() { return g_vdisktmpdir; }

int OnMenuSetVirtualDisk() {
  std::string folder;
  if (DirDialog(&folder, "Select a folder on a virtual disk") != 0) return 1;
  if (folder.size() >= static_cast<std::size_t>(kRecordPathSize)) {
    ShowWarning(StrFormat("The virtual disk folder path is too long (at most %d bytes)"
                          "\n\n'%s'\n\nThe folder was not changed.",
                          kRecordPathSize - 1, folder.c_str())
                    .c_str());
    return 1;
  }
  std::memset(g_sets.vdiskfolder, 0, sizeof g_sets.vdiskfolder);
  std::memcpy(g_sets.vdiskfolder, folder.c_str(), folder.size());
  return 0;
}
