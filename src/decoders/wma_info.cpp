// The information of a WMA song: length, rate, bit rate and channels, then the tags the
// ASF demuxer found (the title is not shown).
extern "C" {
#include <libavutil/dict.h>
}

#include <cstdlib>
#include <string>

#include "decoders/media_info.h"
#include "decoders/wma_file.h"

namespace {

// The tag's text, or "" when the input has none.
std::string Tag(const WmaInput& in, const char* key) {
  const AVDictionaryEntry* e = av_dict_get(in.format->metadata, key, nullptr, 0);
  return e != nullptr && e->value != nullptr ? std::string(e->value) : std::string();
}

}  // namespace

int DumpInfoWma(InfoSong& song, const InfoOut& out) {
  song.rec.channels = 2;
  song.rec.samplerate = 44100;
  WmaRouteFfmpegLog();
  WmaInput in;
  if (opt_input_file(in, song.rec) != 0) return 1;
  const int64_t ms = in.format->duration > 0 ? in.format->duration / 1000 : 0;
  song.rec.duration = ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
  out(DurationLine(ms));
  out("Samplerate : " + std::to_string(song.rec.samplerate.load()));
  out("Bitrate : " + std::to_string(in.format->bit_rate));
  out("Channels : " + std::to_string(song.rec.channels.load()));
  const struct {
    const char* label;
    const char* key;
  } texts[] = {{"Author", "artist"}, {"Copyright", "copyright"}, {"Comment", "comment"},
               {"Album", "album"}};
  for (const auto& t : texts) {
    const std::string v = Tag(in, t.key);
    if (!v.empty()) out(std::string(t.label) + " : " + v);
  }
  const int year = std::atoi(Tag(in, "date").c_str());
  if (year != 0) out("Year : " + std::to_string(year));
  const int track = std::atoi(Tag(in, "track").c_str());
  if (track != 0) out("Track : " + std::to_string(track));
  const std::string genre = Tag(in, "genre");
  if (!genre.empty()) out("Genre : " + genre);
  in.Close();
  return 0;
}
