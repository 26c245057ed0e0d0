// The information of a raw AAC song: length, channels, rate and bit rate.
#include <neaacdec.h>

#include <cstring>
#include <memory>
#include <string>

#include "decoders/aac_file.h"
#include "decoders/aac_frames.h"
#include "decoders/media_info.h"
#include "platform/log.h"

namespace {

// The channels the header at b (an ADTS frame or an ADIF header) gives its stream, or 0.
int HeaderChannels(const unsigned char* b, size_t n) {
  if (n >= 7 && b[0] == 0xFF && (b[1] & 0xF6) == 0xF0)
    return AacConfigChannels((b[2] & 1) << 2 | b[3] >> 6);
  if (n >= 4 && std::memcmp(b, "ADIF", 4) == 0) return AacAdifChannels(b, n);
  return 0;
}

// The channel count of the stream of song after the tag: the header's, else the one the
// decoder's initialisation gives (0 when it gives none).
int StreamChannels(const DecodeSession& song, int64_t tagsize) {
  SongFile file;
  if (file.Open(song.path, song.fromfile, song.memory) != SongFile::kOpened || !file.Seek(tagsize))
    return 0;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kAacBufferBytes]());
  const size_t n = file.Read(buffer.get(), kAacBufferBytes);
  if (const int channels = HeaderChannels(buffer.get(), n); channels > 0) return channels;
  NeAACDecHandle decoder = NeAACDecOpen();
  if (decoder == nullptr) return 0;
  unsigned long rate = 0;
  unsigned char channels = 0;
  int result = 0;
  if (n > 0 && AacConfigureDecoder(decoder, true) &&
      NeAACDecInit(decoder, buffer.get(), static_cast<unsigned long>(n), &rate, &channels) >= 0)
    result = channels;
  NeAACDecClose(decoder);
  return result;
}

void WriteLines(const InfoOut& out, int64_t duration, int channels, int32_t samplerate,
                int32_t kbps) {
  out(DurationLine(duration));
  out("Channels : " + std::to_string(channels));
  out("Samplerate : " + std::to_string(samplerate));
  out("Bitrate : " + std::to_string(int64_t{kbps} * 1000));
}

}  // namespace

int DumpInfoAac(InfoSong& song, const InfoOut& out) {
  AacStream stream;
  stream.song = &song.rec;
  if (AacOpenFile(&stream) != 0) {
    svLog("DumpInfoAac AacOpenFile failed on '%s'", song.rec.path);
    // A song that is there but that the decoder cannot start shows its lines with 0.
    SongFile file;
    if (file.Open(song.rec.path, song.rec.fromfile, song.rec.memory) != SongFile::kOpened) return 1;
    song.rec.duration = 0;
    song.rec.samplerate = 0;
    song.rec.channels = 0;
    WriteLines(out, 0, 0, 0, 0);
    return 0;
  }
  const int channels = StreamChannels(song.rec, stream.tagsize);
  const int32_t bitrate = stream.bitrate;
  AacCloseFile(&stream);
  song.rec.channels = channels;
  WriteLines(out, song.rec.duration.load(), channels, song.rec.samplerate.load(), bitrate);
  return 0;
}
