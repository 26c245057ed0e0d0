/*
 * Chooses the function that prints a song's media information by the path's extension, and
 * supplies text helpers for durations, labels and shortened UTF-8.
 */
#include "decoders/media_info.h"

#include <cstring>

#include "platform/file_utils.h"

namespace {

struct FormatDump {
  const char* extension;
  int (*dump)(InfoSong& song, const InfoOut& out);
};

// By extension, as the song types name them. ".aiff" files get the size line only.
const FormatDump kDumps[] = {
    {".mp3", DumpInfoMp3},  {".mp2", DumpInfoMp3},  {".mp1", DumpInfoMp3},
    {".ogg", DumpInfoOgg},  {".flac", DumpTagsFlac}, {".fla", DumpTagsFlac},
    {".aac", DumpInfoAac},  {".m2a", DumpInfoAac},  {".aif", DumpInfoAif},
    {".wma", DumpInfoWma},  {".mp4", DumpInfoMp4},  {".m4a", DumpInfoMp4},
    {".wav", DumpInfoWav},
};

}  // namespace

// An extension outside the table prints nothing here and counts as success.
int DumpMediaInfo(InfoSong& song, const InfoOut& out) {
  for (const FormatDump& d : kDumps)
    if (HasExtension(song.rec.path, d.extension)) return d.dump(song, out);
  return 0;
}

std::string DurationLine(int64_t ms) {
  const int64_t seconds = ms / 1000;
  return "Duration : " + FormatSeconds(seconds > INT32_MAX ? INT32_MAX : static_cast<int32_t>(seconds));
}

// Pads on the left to 10 bytes, so Title gets five spaces; longer labels stay whole.
std::string TagLabel(const char* label) {
  const std::size_t n = std::strlen(label);
  return std::string(n < 10 ? 10 - n : 0, ' ') + label + ": ";
}

std::string CutUtf8(const std::string& text, std::size_t max) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation
    // Stopping at the next character's first byte keeps the previous one whole: a, é, b with max 2
    // gives 3 bytes.
    if (chars == max) return text.substr(0, i);
    ++chars;
  }
  return text;
}
