#include "decoders/wma_file.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "platform/log.h"

namespace {

constexpr int kAvioBufferBytes = 32768;
// FFmpeg lines logged for one song; the rest are counted. FFmpeg calls the log
// callback on the thread whose call into it complains, and a song is read and decoded
// on its session's thread only (one decoding thread, no FFmpeg threads): the count of
// each thread is that of the song it decodes.
constexpr int kMaxAvLines = 8;
thread_local int t_avlines = 0;

void AvLog(void* avcl, int level, const char* fmt, va_list vl) {
  if (level > AV_LOG_WARNING) return;
  if (t_avlines++ >= kMaxAvLines) return;
  char line[512];
  int prefix = 1;
  va_list copy;
  va_copy(copy, vl);
  av_log_format_line2(avcl, level, fmt, copy, line, sizeof line, &prefix);
  va_end(copy);
  size_t n = strnlen(line, sizeof line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
  // One log line per message.
  for (size_t i = 0; i < n; ++i)
    if (line[i] == '\n' || line[i] == '\r') line[i] = ' ';
  if (n > 0) svLog("svAvLog %s", line);
}

int AvioRead(void* opaque, uint8_t* buf, int size) {
  if (size <= 0) return 0;
  size_t n = static_cast<SongFile*>(opaque)->Read(buf, static_cast<size_t>(size));
  // FFmpeg wants AVERROR_EOF rather than 0 at the end; a read error, which SongFile also reports
  // as 0, ends the stream the same way.
  return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

int64_t AvioSeek(void* opaque, int64_t offset, int whence) {
  SongFile& f = *static_cast<SongFile*>(opaque);
  // AVSEEK_FORCE is a flag FFmpeg may add to whence; left in, it would match no case below.
  whence &= ~AVSEEK_FORCE;
  int64_t target = 0;
  switch (whence) {
    case AVSEEK_SIZE: return f.Size();
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = f.Tell() + offset; break;
    case SEEK_END: target = f.Size() + offset; break;
    default: return AVERROR(EINVAL);
  }
  if (target < 0 || !f.Seek(target)) return AVERROR(EINVAL);
  // Gives the position really reached, which can be short of target because a song in memory
  // clamps the seek.
  return f.Tell();
}

// Adding and taking away 1.5 * 2^23 leaves a float of magnitude below 2^22 rounded to
// the nearest integer, halves to even, as lrintf rounds in the default mode, in a form
// the compiler vectorises.
constexpr float kRoundMagic = 0x1.8p23f;

// x scaled to 16 bits, rounded to nearest even and saturated (NaN gives -32768, as
// lrintf's overflow value does). Rounding before the clamp keeps the loops vectorised;
// past 2^22 the sum is inexact but keeps its sign and size, so the clamp still holds it.
inline int16_t ToS16(float x) {
  float y = x * 32768.0f;
  y = (y + kRoundMagic) - kRoundMagic;
  y = y > -32768.0f ? y : -32768.0f;
  y = y < 32767.0f ? y : 32767.0f;
  return static_cast<int16_t>(static_cast<int32_t>(y));
}

// Sample c of every frame from channels interleaved (packed) or from one plane (planar,
// step 1) into out, where frames are keep samples apart.
template <typename T>
void CopyChannel(const T* from, size_t step, size_t n, int16_t* out, int keep) {
  for (size_t i = 0; i < n; ++i) {
    if constexpr (std::is_same_v<T, float>) {
      out[i * keep] = ToS16(from[i * step]);
    } else {
      out[i * keep] = from[i * step];
    }
  }
}

// Two planes interleaved into out; one loop, so that both stores of a frame vectorise.
template <typename T>
void InterleavePlanes(const T* left, const T* right, size_t n, int16_t* out) {
  for (size_t i = 0; i < n; ++i) {
    if constexpr (std::is_same_v<T, float>) {
      out[2 * i] = ToS16(left[i]);
      out[2 * i + 1] = ToS16(right[i]);
    } else {
      out[2 * i] = left[i];
      out[2 * i + 1] = right[i];
    }
  }
}

template <typename T>
void FrameTo16(const AVFrame& frame, bool planar, int ch, int keep, size_t n, int16_t* out) {
  const auto plane = [&](int c) { return reinterpret_cast<const T*>(frame.extended_data[c]); };
  if (planar) {
    if (keep == 1) {
      CopyChannel(plane(0), 1, n, out, 1);
    } else {
      InterleavePlanes(plane(0), plane(1), n, out);
    }
  } else if (ch == keep) {
    // Packed mono or stereo: the samples are already in the order wanted.
    CopyChannel(plane(0), 1, n * static_cast<size_t>(keep), out, 1);
  } else {
    for (int c = 0; c < keep; ++c) CopyChannel(plane(0) + c, static_cast<size_t>(ch), n, out + c, keep);
  }
}

}  // namespace

void WmaRouteFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_WARNING);
    av_log_set_callback(AvLog);
  });
}

int WmaLogNewSong() {
  const int n = t_avlines;
  t_avlines = 0;
  return n > kMaxAvLines ? n - kMaxAvLines : 0;
}

void WmaInput::Close() {
  // Closed from the top of the chain down: the format context uses avio, and avio uses file. With
  // custom I/O, FFmpeg leaves avio to its owner.
  if (format != nullptr) avformat_close_input(&format);
  if (avio != nullptr) {
    // The buffer is freed through avio, since FFmpeg may have replaced the one first allocated,
    // and avio_context_free does not release it.
    av_freep(&avio->buffer);
    avio_context_free(&avio);
  }
  file.Close();
  stream = -1;
}

void WmaOutput::Close() {
  avcodec_free_context(&codec);
  av_frame_free(&frame);
  av_packet_free(&packet);
}

int opt_input_file(WmaInput& in, DecodeSession& song) {
  const char* path = song.path;
  in.Close();
  int err = AVERROR(ENOENT);
  if (in.file.Open(path, song.fromfile, song.memory) == SongFile::kOpened) {
    in.filesize = in.file.Size();
    auto* buffer = static_cast<unsigned char*>(av_malloc(kAvioBufferBytes));
    in.avio = buffer != nullptr ? avio_alloc_context(buffer, kAvioBufferBytes, 0, &in.file, AvioRead,
                                                     nullptr, AvioSeek)
                                : nullptr;
    if (in.avio == nullptr) av_free(buffer);
    in.format = in.avio != nullptr ? avformat_alloc_context() : nullptr;
    err = AVERROR(ENOMEM);
    if (in.format != nullptr) {
      in.format->pb = in.avio;
      in.format->flags |= AVFMT_FLAG_CUSTOM_IO;
      // Opening frees the format context on failure.
      err = avformat_open_input(&in.format, "", av_find_input_format("asf"), nullptr);
    }
  }
  if (err < 0) {
    if (err == AVERROR_INVALIDDATA)
      svLog("svPlayWma av_open_input_file bad wma format '%s'", path);
    else
      svLog("svPlayWma av_open_input_file err=%d '%s'", err, path);
    in.Close();
    return 1;
  }
  // The ASF header names every stream's codec. Only a WMA 1 or 2 stream is probed
  // further (probing opens the decoder); any other is refused when its decoder is asked
  // for, without the complaints of FFmpeg's decoders for it.
  in.stream = av_find_best_stream(in.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  const AVCodecParameters* par = in.stream >= 0 ? in.format->streams[in.stream]->codecpar : nullptr;
  const bool wma = par != nullptr && (par->codec_id == AV_CODEC_ID_WMAV1 || par->codec_id == AV_CODEC_ID_WMAV2);
  if (par == nullptr || (wma && avformat_find_stream_info(in.format, nullptr) < 0)) {
    svLog("svPlayWma '%s' could not find codec parameters", path);
    in.Close();
    return 1;
  }
  song.channels = par->ch_layout.nb_channels == 1 ? 1 : 2;
  song.samplerate = par->sample_rate;
  return 0;
}

// Needs an input that opt_input_file opened, as in.stream is used unchecked. On failure out is
// left empty and in stays open for the caller to close.
int av_encode_output_open(WmaInput& in, WmaOutput& out) {
  out.Close();
  const AVCodecParameters* par = in.format->streams[in.stream]->codecpar;
  // FFmpeg also decodes WMA Pro, Lossless and Voice: only versions 1 and 2 are played.
  const AVCodec* codec = par->codec_id == AV_CODEC_ID_WMAV1 || par->codec_id == AV_CODEC_ID_WMAV2
                             ? avcodec_find_decoder(par->codec_id)
                             : nullptr;
  if (codec == nullptr) {
    svLog("svPlayWma av_encode_output_open unsupported codec (id=%d) for input stream #%d.%d",
          static_cast<int>(par->codec_id), 0, in.stream);
    return 1;
  }
  out.codec = avcodec_alloc_context3(codec);
  out.frame = av_frame_alloc();
  out.packet = av_packet_alloc();
  bool ready = out.codec != nullptr && out.frame != nullptr && out.packet != nullptr &&
               avcodec_parameters_to_context(out.codec, par) >= 0;
  if (ready) {
    out.codec->thread_count = 1;  // decoded on the play thread only
    ready = avcodec_open2(out.codec, codec, nullptr) >= 0 && out.codec->sample_rate > 0;
  }
  if (!ready) {
    svLog("svPlayWma av_encode_output_open error while opening codec for input stream #%d.%d", 0,
          in.stream);
    out.Close();
    return 1;
  }
  return 0;
}

bool WmaFrameTo16(const AVFrame& frame, int16_t* out, size_t capacity, size_t* count, int* channels) {
  const int ch = frame.ch_layout.nb_channels;
  const int keep = ch == 1 ? 1 : 2;
  const size_t n = frame.nb_samples > 0 ? static_cast<size_t>(frame.nb_samples) : 0;
  *channels = keep;
  *count = 0;
  if (ch < 1 || n * keep > capacity) return false;
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  switch (format) {
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP: FrameTo16<float>(frame, planar, ch, keep, n, out); break;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P: FrameTo16<int16_t>(frame, planar, ch, keep, n, out); break;
    default: return false;
  }
  *count = n * keep;
  return true;
}
