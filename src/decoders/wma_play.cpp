/*
 * Decodes one song from packets to 16-bit samples on the calling thread. Input, decoder and output
 * open in that order, and a failure ends the song before the next one is tried. Packets of the
 * chosen stream pass through the decoder, and its frames are converted in one reused buffer and
 * written out until the file ends, a frame fails or a stop is asked for.
 */
#include "decoders/wma_play.h"

#include <vector>

#include "decoders/decoder.h"
#include "decoders/wma_file.h"
#include "output/output.h"
#include "platform/log.h"

namespace {

// Decodes every frame the decoder holds and hands it to the output. False when the
// output refused a chunk or a frame could not be converted.
bool WriteFrames(DecodeSession& song, WmaOutput& out, std::vector<int16_t>& pcm) {
  while (avcodec_receive_frame(out.codec, out.frame) == 0) {
    // At most two channels come out, so two values per sample time are enough: 2048 sample times
    // need 4096.
    const size_t need = static_cast<size_t>(std::max(out.frame->nb_samples, 0)) * 2;
    if (pcm.size() < need) pcm.resize(need);
    size_t count = 0;
    int channels = 2;
    if (!WmaFrameTo16(*out.frame, pcm.data(), pcm.size(), &count, &channels)) {
      svLog("svPlayWma frame format %d not handled", out.frame->format);
      av_frame_unref(out.frame);
      return false;
    }
    av_frame_unref(out.frame);
    if (count == 0) continue;
    song.channels = channels;
    if (!WriteDecodedChunk(song, "svPlayWma", pcm.data(), static_cast<int>(count * sizeof(int16_t)))) return false;
  }
  return true;
}

}  // namespace

int wmamain(DecodeSession& song, bool* opened) {
  *opened = false;
  song.channels = 2;
  song.samplerate = 44100;
  WmaRouteFfmpegLog();
  WmaLogNewSong();
  WmaInput in;
  if (opt_input_file(in, song) != 0) {
    svLog("svPlayWma wmamain opt_input_file failed");
    return 1;
  }
  WmaOutput out;
  if (av_encode_output_open(in, out) != 0) return 1;
  const int64_t us = in.format->duration;
  // FFmpeg counts the duration in microseconds: 215000000 becomes 215000 ms. An unknown duration
  // is stored as 0.
  song.duration = us == AV_NOPTS_VALUE || us <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(us / 1000, INT32_MAX));
  song.position = 0;
  if (svOutputOpen(song) < 0) {
    svLog("svPlayWma wmamain svOutputOpen failed");
    return 1;
  }
  *opened = true;
  SetDefaultEndMark(song);

  std::vector<int16_t> pcm;
  bool ok = true;
  while (ok && song.stop.load() == 0) {
    if (av_read_frame(in.format, out.packet) < 0) break;
    if (out.packet->stream_index == in.stream) {
      // The position is estimated from the bytes read so far against the file size, not from
      // packet timestamps.
      song.position = static_cast<int32_t>(ScaleTime(avio_tell(in.avio), song.duration.load(), in.filesize));
      // A packet the decoder refuses is skipped.
      if (avcodec_send_packet(out.codec, out.packet) >= 0) ok = WriteFrames(song, out, pcm);
    }
    av_packet_unref(out.packet);
  }
  // At the end of the file the decoder still holds its last frames.
  if (ok && song.stop.load() == 0 && avcodec_send_packet(out.codec, nullptr) >= 0) WriteFrames(song, out, pcm);
  out.Close();
  in.Close();
  // Asked after both closes, so that messages logged while closing are counted too.
  if (int dropped = WmaLogNewSong(); dropped > 0) svLog("svPlayWma %d more FFmpeg messages not logged", dropped);
  song.position = 0;
  return 0;
}

void svPlayWma(DecodeSession& s) {
  s.swapbytes = 0;
  s.ininterleaved = 1;
  bool opened = false;
  wmamain(s, &opened);
  if (opened) svOutputFlush(s);
}
