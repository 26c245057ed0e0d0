// The information of an Ogg Vorbis song: stream values and its comments, as they are
// (Vorbis comments are UTF-8).
#include <string>

#include "decoders/media_info.h"
#include "decoders/ogg_file.h"
#include "platform/log.h"

// Prints the stream values, then the comments, from a local context that has to be open before the
// ov_ calls.
int DumpInfoOgg(InfoSong& song, const InfoOut& out) {
  OggContext ctx;
  if (OggOpenFile(ctx, song.rec) != 0) {
    svLog("DumpInfoOgg OggOpenFile failed on '%s'", song.rec.path);
    return 1;
  }
  // Link -1 asks for the current logical stream here, but for the whole file in ov_pcm_total
  // below.
  const vorbis_info* info = ov_info(&ctx.vf, -1);
  out(DurationLine(song.rec.duration.load()));
  out("Channels=" + std::to_string(info->channels));
  out("Samplerate=" + std::to_string(info->rate) + " Hz");
  const struct {
    const char* name;
    long value;
  } bitrates[] = {{"Bitrate_upper", info->bitrate_upper},
                  {"Bitrate_nominal", info->bitrate_nominal},
                  {"Bitrate_lower", info->bitrate_lower},
                  {"Bitrate_window", info->bitrate_window}};
  // Vorbis headers may leave a bitrate unset, as zero or negative; such a line is left out.
  for (const auto& b : bitrates)
    if (b.value > 0) out(std::string(b.name) + "=" + std::to_string(b.value) + " bps");
  out("Decoded length=" + std::to_string(ov_pcm_total(&ctx.vf, -1)) + " samples");
  out("ogg tags:");
  if (const vorbis_comment* comment = ov_comment(&ctx.vf, -1)) {
    // Vorbis comments are counted, so the length comes from comment_lengths, not from a
    // terminator; a negative one gives an empty line.
    for (int i = 0; i < comment->comments; ++i)
      if (comment->user_comments[i] != nullptr)
        out(std::string(comment->user_comments[i],
                        static_cast<std::size_t>(comment->comment_lengths[i] > 0 ? comment->comment_lengths[i] : 0)));
    out(std::string("Encoded by: ") + (comment->vendor != nullptr ? comment->vendor : ""));
  }
  OggCloseFile(ctx);
  return 0;
}
