// The information of a WAV or AIFF song: its length.
#include "decoders/aif_reader.h"
#include "decoders/media_info.h"
#include "platform/log.h"

namespace {

// Opens the song only to learn its length: AifOpenFile stores the duration in song.rec, and the
// line is built from there. failure is the caller's name, which starts the log line.
int DumpDuration(const char* failure, InfoSong& song, const InfoOut& out) {
  AifReader reader;
  if (AifOpenFile(song.rec, reader) != 0) {
    svLog("%s AifOpenFile failed on '%s'", failure, song.rec.path);
    return 1;
  }
  out(DurationLine(song.rec.duration.load()));
  AifCloseFile(reader);
  return 0;
}

}  // namespace

int DumpInfoAif(InfoSong& song, const InfoOut& out) { return DumpDuration("DumpInfoAif", song, out); }
int DumpInfoWav(InfoSong& song, const InfoOut& out) { return DumpDuration("DumpInfoWav", song, out); }
