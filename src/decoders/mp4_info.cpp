// The information of an MP4 audio song: seven lines per track, then its tags as our
// container reader finds them, names cut to 15 and values to 495 characters.
#include <string>

#include "decoders/media_info.h"
#include "decoders/mp4_file.h"
#include "platform/log.h"

int DumpInfoMp4(InfoSong& song, const InfoOut& out) {
  Mp4Context ctx;
  ctx.song = &song.rec;
  if (Mp4OpenFile(&ctx) != 0) {
    svLog("DumpInfoMp4 Mp4OpenFile failed on '%s'", song.rec.path);
    return 1;
  }
  const Mp4Reader& reader = ctx.reader;
  const std::string duration = DurationLine(song.rec.duration.load());
  for (int i = 0; i < reader.TrackCount(); ++i) {
    const Mp4Track& t = reader.Track(i);
    out(duration);
    out("channels : " + std::to_string(Mp4TrackChannels(t)));
    out("samplerate : " + std::to_string(t.samplerate));
    out("avgbitrate : " + std::to_string(t.avgbitrate));
    out("maxbitrate : " + std::to_string(t.maxbitrate));
    out("tracktype : " + std::to_string(static_cast<int>(t.type)));
    out("audiotype : " + std::to_string(t.objecttype));
  }
  for (const Mp4Tag& tag : reader.Tags()) {
    if (tag.name.empty() || tag.value.empty()) {
      svLog("DumpInfoMp4 mp4ff_meta_get_num_items failed on '%s'", song.rec.path);
      continue;
    }
    out(CutUtf8(tag.name, 15) + " : " + CutUtf8(tag.value, 495));
  }
  Mp4CloseFile(&ctx);
  return 0;
}
