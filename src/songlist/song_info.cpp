/*
 * Gives the information lines of one song, to a file or to the List window through the same Emit.
 * DumpSongInfo handles a CD track by itself; for a song it first gets the size from disk or from
 * the loaded bytes, then fills a separate song record and lets DumpMediaInfo produce the lines of
 * the format. The fromfile choice must hold for all of these steps, as it decides where each one
 * reads.
 */
#include "songlist/song_info.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "cd/cd_tracks.h"
#include "decoders/media_info.h"
#include "core/player_state.h"
#include "decoders/memfile.h"
#include "decoders/replay_gain.h"
#include "cd/cd_drives.h"
#include "core/song_types.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "songlist/list_file.h"

namespace {

constexpr int kListControl = 6084;  // the List window's list of rows

// With neither a file nor a List window the line is dropped.
void Emit(FILE* file, const std::string& line) {
  if (file != nullptr)
    std::fprintf(file, "%s\n", line.c_str());
  else if (WindowExists(WINDOWLIST))
    ListAppend(WINDOWLIST, kListControl, line.c_str());
}

}  // namespace

// The groups after the first are padded with zeros: 1005 gives "1,005" and 2000045 gives
// "2,000,045". From a million up the first group is not split further.
std::string FormatThousands(int64_t value) {
  char text[40];
  if (value >= 1000000)
    std::snprintf(text, sizeof text, "%lld,%03d,%03d", static_cast<long long>(value / 1000000),
                  static_cast<int>(value / 1000 % 1000), static_cast<int>(value % 1000));
  else if (value >= 1000)
    std::snprintf(text, sizeof text, "%d,%03d", static_cast<int>(value / 1000),
                  static_cast<int>(value % 1000));
  else
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return text;
}

int64_t DumpSongInfo(const char* path, FILE* file, int fromfile) {
  if (path == nullptr || *path == '\0') return 0;
  if (!HasAudioExtension(path)) {
    const int drive = IsAudioCd(path);
    // -1 stands for "no duration", so a path that is neither a song nor a CD track gives no line.
    const int seconds = drive != 0 ? CdaDriveTrackSeconds(drive, CdTrackNumberOf(path)) : -1;
    if (seconds >= 0) Emit(file, "Duration : " + FormatSeconds(seconds));
    return 0;
  }

  int64_t size = 0;
  if (fromfile) {
    StdioFile song(svfopen(path, "rb"));
    struct stat st{};
    if (!song || fstat(fileno(song.get()), &st) != 0) {
      svLog("DumpSongInfo %d svfopen '%s'", errno, path);
      return 0;
    }
    size = st.st_size;
  } else {
    MemFileHandle song(memfopen(path, LoadedSongBytes(path)));
    struct stat st{};
    if (!song || memfstat(song.get(), &st) != 0) {
      svLog("DumpSongInfo %d memfopen", errno);
      return 0;
    }
    size = st.st_size;
  }
  Emit(file, "Size : " + FormatThousands(size) + " bytes");
  // The format's own lines, read by the dump on a song record of its own.
  auto song = std::make_unique<InfoSong>();
  std::snprintf(song->rec.path, sizeof song->rec.path, "%s", path);
  song->rec.fromfile = fromfile;
  // The record refers to loaded bytes only in memory mode; from disk it keeps its path alone.
  if (!fromfile) song->rec.memory = LoadedSongBytes(path);
  // The record's size is 32-bit and stops at INT32_MAX: a file of 3,000,000,000 bytes is held
  // there as 2,147,483,647, while song->filesize keeps the full number.
  song->rec.filesize = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
  song->filesize = size;
  DumpMediaInfo(*song, [file](const std::string& line) { Emit(file, line); });
  // The view (not the catalog, whose lines stay as they are) shows the ReplayGain values.
  if (file == nullptr) {
    ReplayGainInfo rg;
    const ReplayGainSource source =
        SongReplayGain(path, fromfile ? std::span<const unsigned char>{} : song->rec.memory, &rg);
    if (source != ReplayGainSource::kNone) Emit(file, ReplayGainInfoLine(rg, source));
  }
  return size;
}
