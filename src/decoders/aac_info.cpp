// The information of a raw AAC song: length, channels, rate and bit rate.
#include <neaacdec.h>

#include <memory>
#include <string>

#include "decoders/aac_file.h"
#include "decoders/aac_frames.h"
#include "decoders/media_info.h"
#include "platform/log.h"

namespace {

// The channel count the decoder's initialisation gives for the stream of song after the
// tag (0 when it gives none).
int StreamChannels(const DecodeSession& song, int64_t tagsize) {
  SongFile file;
  if (file.Open(song.path, song.fromfile, song.memory) != SongFile::kOpened || !file.Seek(tagsize))
    return 0;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kAacBufferBytes]());
  const size_t n = file.Read(buffer.get(), kAacBufferBytes);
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

}  // namespace

int DumpInfoAac(InfoSong& song, const InfoOut& out) {
  AacStream stream;
  stream.song = &song.rec;
  if (AacOpenFile(&stream) != 0) {
    svLog("DumpInfoAac AacOpenFile failed on '%s'", song.rec.path);
    return 1;
  }
  const int channels = StreamChannels(song.rec, stream.tagsize);
  const int32_t bitrate = stream.bitrate;
  AacCloseFile(&stream);
  song.rec.channels = channels;
  out(DurationLine(song.rec.duration.load()));
  out("Channels : " + std::to_string(channels));
  out("Samplerate : " + std::to_string(song.rec.samplerate.load()));
  out("Bitrate : " + std::to_string(int64_t{bitrate} * 1000));
  return 0;
}
