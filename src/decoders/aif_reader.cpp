/*
 * Opens integer PCM files through libsndfile and delivers them as 16-bit chunks of one or two
 * channels. AifOpenFile checks the format, sizes the chunk buffer and fills in the session.
 * AifReadChunk reuses that buffer, so a returned span keeps its samples only until the next read.
 * The current frame is libsndfile's own read position, which both reading and seeking move.
 */
#include "decoders/aif_reader.h"

#include <climits>
#include <cstdio>

#include "decoders/decoder.h"
#include "platform/log.h"

namespace {

enum class FormatCheck { kAccepted, kRefused, kPcmNotImplemented };

bool IntegerPcm(int subtype) {
  return subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8 ||
         subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24 ||
         subtype == SF_FORMAT_PCM_32;
}

// Which of libsndfile's forms the player takes. A RIFX file (big-endian WAV) is read by
// libsndfile as WAV with big-endian data; it is not a RIFF file, so it is refused.
FormatCheck CheckFormat(const SF_INFO& info) {
  int major = info.format & SF_FORMAT_TYPEMASK;
  int subtype = info.format & SF_FORMAT_SUBMASK;
  int endian = info.format & SF_FORMAT_ENDMASK;
  if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_AIFF)
    return FormatCheck::kRefused;
  if (!IntegerPcm(subtype)) return FormatCheck::kRefused;
  // AIFF leaves before the next test, because signed 8-bit and big-endian data are refused for WAV
  // alone.
  if (major == SF_FORMAT_AIFF) return FormatCheck::kAccepted;
  if (subtype == SF_FORMAT_PCM_S8 || endian == SF_ENDIAN_BIG)
    return FormatCheck::kPcmNotImplemented;
  return FormatCheck::kAccepted;
}

}  // namespace

int AifOpenFile(DecodeSession& rec, AifReader& reader) {
  AifCloseFile(reader);
  bool opened = reader.song.Open(rec.path, rec.fromfile, rec.memory) == 0;
  FormatCheck check = opened ? CheckFormat(reader.song.info()) : FormatCheck::kRefused;
  const SF_INFO& info = reader.song.info();
  // The rate divides and the channel count sizes the buffer below, so unusable values are refused
  // before that.
  if (opened && (info.samplerate <= 0 || info.channels <= 0 || info.frames < 0))
    check = FormatCheck::kRefused;
  if (check != FormatCheck::kAccepted) {
    if (check == FormatCheck::kPcmNotImplemented) svLog("AifOpenFile pcm_init format not implemented");
    svLog("AifOpenFile sf_open failed on '%s'", rec.path);
    reader.song.Close();
    return 1;
  }
  reader.frames = info.frames;
  reader.filechannels = info.channels;
  // sf_readf_short writes every channel of the file, so there must be room for all of them: 6
  // channels need 6912 * 6 = 41472 samples.
  reader.chunk.assign(static_cast<size_t>(kAifChunkFrames) * static_cast<size_t>(info.channels), 0);
  rec.position = 0;
  rec.samplerate = info.samplerate;
  rec.channels = info.channels == 1 ? 1 : 2;
  // 1000000 frames at 44100 Hz give 22675 ms, the fraction dropped. The result is capped at
  // INT32_MAX before it is narrowed to 32 bits.
  int64_t ms = ScaleTime(info.frames, 1000, info.samplerate);
  rec.duration = static_cast<int32_t>(ms > INT32_MAX ? INT32_MAX : ms);
  return 0;
}

void AifCloseFile(AifReader& reader) {
  reader.song.Close();
  reader.frames = 0;
  reader.filechannels = 0;
}

std::span<int16_t> AifReadChunk(AifReader& reader) {
  if (reader.song.get() == nullptr) return {};
  int16_t* buf = reader.chunk.data();
  sf_count_t n = sf_readf_short(reader.song.get(), buf, kAifChunkFrames);
  if (n <= 0) return {};
  int ch = reader.filechannels;
  size_t frames = static_cast<size_t>(n);
  if (ch <= 2) return {buf, frames * static_cast<size_t>(ch)};
  // Keep the first two channels: frame i moves from i * ch to 2 * i, never forwards.
  for (size_t i = 0; i < frames; ++i) {
    // With 6 channels, frame 1 moves from samples 6 and 7 to 2 and 3. Writing never gets ahead of
    // reading, so one buffer is enough.
    buf[2 * i] = buf[i * static_cast<size_t>(ch)];
    buf[2 * i + 1] = buf[i * static_cast<size_t>(ch) + 1];
  }
  return {buf, frames * 2};
}

int64_t AifCurrentFrame(const AifReader& reader) {
  if (reader.song.get() == nullptr) return 0;
  sf_count_t at = sf_seek(reader.song.get(), 0, SEEK_CUR);
  return at < 0 ? 0 : at;
}

int AifSeekFrame(AifReader& reader, int64_t frame) {
  // A frame equal to reader.frames is allowed: the next read then finds no data and the stream
  // ends.
  if (reader.song.get() == nullptr || frame < 0 || frame > reader.frames) return 1;
  return sf_seek(reader.song.get(), frame, SEEK_SET) < 0 ? 1 : 0;
}
