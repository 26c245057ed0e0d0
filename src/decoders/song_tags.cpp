/*
 * Opens a song through libavformat and copies out its title, artist, album and length without
 * decoding. ReadSongTags finds the first audio stream before the lookups, as Tag falls back to
 * that stream's dictionary when the container has no value, and Bounded limits each text returned.
 */
#include "decoders/song_tags.h"

#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

namespace {

constexpr std::size_t kMaxTagBytes = 1024;

// The text cut to at most kMaxTagBytes, never inside a UTF-8 sequence.
std::string Bounded(const char* text) {
  std::string s = text;
  if (s.size() <= kMaxTagBytes) return s;
  // s[end] is the first byte dropped; while it is a continuation byte the cut moves back to its
  // lead byte. A three-byte character at 1022 to 1024 thus goes whole, leaving 1022 bytes.
  std::size_t end = kMaxTagBytes;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
  return s;
}

// The first non-empty value of key in the container's tags, then in the audio
// stream's (Ogg and FLAC keep their comments there).
std::string Tag(const AVFormatContext* ctx, int stream, const char* key) {
  const AVDictionary* dicts[2] = {ctx->metadata, stream >= 0 ? ctx->streams[stream]->metadata : nullptr};
  for (const AVDictionary* d : dicts) {
    const AVDictionaryEntry* e = av_dict_get(d, key, nullptr, 0);
    if (e != nullptr && e->value != nullptr && e->value[0] != '\0') return Bounded(e->value);
  }
  return "";
}

}  // namespace

bool ReadSongTags(const char* path, SongTags& tags) {
  tags = SongTags{};
  if (path == nullptr || path[0] == '\0') return false;
  AVFormatContext* ctx = nullptr;
  // A failed open frees the context itself, so only the path past here closes it.
  if (avformat_open_input(&ctx, path, nullptr, nullptr) != 0) return false;
  int stream = -1;
  for (unsigned i = 0; i < ctx->nb_streams; ++i)
    if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      stream = static_cast<int>(i);
      break;
    }
  tags.title = Tag(ctx, stream, "title");
  tags.artist = Tag(ctx, stream, "artist");
  tags.album = Tag(ctx, stream, "album");
  if (stream >= 0) {
    const AVStream* st = ctx->streams[stream];
    if (st->duration != AV_NOPTS_VALUE && st->duration >= 0 && st->time_base.den > 0) {
      // Rounds to the nearest second: 185600 ticks of 1/1000 give 186.
      const int64_t s = av_rescale_q(st->duration, st->time_base, AVRational{1, 1});
      if (s >= 0 && s <= INT32_MAX) tags.seconds = static_cast<int>(s);
    }
  }
  avformat_close_input(&ctx);
  return true;
}
