#include "decoders/mp3_play.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "decoders/decoder.h"
#include "decoders/memfile.h"
#include "decoders/mp3_pcm.h"
#include "decoders/mp3_scan.h"
#include "core/song_types.h"
#include "core/decode_session.h"
#include "platform/log.h"
#include "settings/settings_record.h"

namespace {

constexpr double kFixedOne = 268435456.0;  // 2^28, libmad's 1.0
// The automatic limiter divides its gain by 1 + 0.75 x the clip peak.
constexpr int64_t kClipReduction = 0x0C000000;  // 0.75

// The input buffer: libmad is handed up to this many bytes of the song at a time.
constexpr uint32_t kInputBytes = 200000;
// The PCM of one decoded frame (1152 stereo frames of 16 bits take 4608 bytes).
constexpr uint32_t kDecodeBytes = 13816;

// What the MP3 decoder keeps in its session from song to song: the dither records of
// left and right, as the noise shaping wants a continuous error.
struct Mp3Memory final : FormatMemory {
  DitherState dither[2];
};

// The session's MP3 memory, made when the session first plays an MP3 song.
Mp3Memory& SessionMemory(DecodeSession& s) {
  std::unique_ptr<FormatMemory>& slot = s.kept[static_cast<int>(PlayKind::Mp3)];
  auto* kept = dynamic_cast<Mp3Memory*>(slot.get());
  if (kept == nullptr) {
    slot = std::make_unique<Mp3Memory>();
    kept = static_cast<Mp3Memory*>(slot.get());
  }
  return *kept;
}

// A zeroed buffer of n bytes, or null when there is no memory for it.
std::unique_ptr<uint8_t[]> NewBuffer(uint32_t n) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n]());
}

int32_t ClampInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t TimerMs(mad_timer_t t) { return ClampInt32(mad_timer_count(t, MAD_UNITS_MILLISECONDS)); }

// Multiplies every subband sample of the frame by gain (28 fraction bits), saturating.
void ScaleFrame(struct mad_frame& frame, mad_fixed_t gain) {
  const int channels = MAD_NCHANNELS(&frame.header);
  const size_t slots = static_cast<size_t>(MAD_NSBSAMPLES(&frame.header));
  for (int ch = 0; ch < channels; ++ch)
    Mp3ScaleSamples(std::span(&frame.sbsample[ch][0][0], slots * 32), gain);
}

class Mp3Decoder final : public PlayDecoder {
 public:
  explicit Mp3Decoder(DecodeSession& s) : s_(s), dither_(SessionMemory(s).dither) {
    mad_stream_init(&stream_);
    mad_frame_init(&frame_);
    mad_synth_init(&synth_);
  }
  ~Mp3Decoder() override {
    mad_frame_finish(&frame_);
    mad_stream_finish(&stream_);
    svCloseFile(file_);
  }
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // Opens the song, finds its length and rate and allocates the buffers; every refusal
  // logs its own line. 0 when the song can be played.
  int OpenSong() {
    Mp3Options options =
        Mp3OptionsFrom(svSetLoad(g_sets.limitermode), svSetLoad(g_sets.limiterlevel));
    options_ = options;
    limitergain_ = MAD_F_ONE;

    file_ = svCreateFile(s_);
    if (!file_) {
      svLog("svPlayMp3 svCreateFile failed on '%s'", s_.path);
      return 1;
    }
    struct mad_header header;
    mad_header_init(&header);
    XingHeader xing;
    if (madscanheader(file_, &header, &xing, s_.path) != 0) {
      svLog("svPlayMp3 IDS_WARN_NOHEADER on '%s'", s_.path);
      mad_header_init(&header);
      xing.flags = 0;
    }
    svSetFilePointer(file_, 0, 0);
    filesize_ = svGetFileSize(file_);
    s_.filesize = ClampInt32(filesize_);
    // Lengths and seeks count the audio bytes only: a tag with a picture in it would
    // otherwise add seconds to the length and move every seek.
    Mp3Tags tags = Mp3FindTags(file_, filesize_);
    audiostart_ = tags.front;
    audiobytes_ = filesize_ - tags.front - tags.back;

    int64_t duration = 0;
    if ((xing.flags & kXingFrames) != 0) {
      mad_timer_t t = header.duration;
      mad_timer_multiply(&t, static_cast<signed long>(xing.frames));
      duration = mad_timer_count(t, MAD_UNITS_MILLISECONDS);
    } else {
      if (header.bitrate == 0) {
        svLog("svPlayMp3 zero bitrate on '%s'", s_.path);
        return 1;
      }
      // In 64 bits: a file beyond 512 MB would overflow 32.
      uint64_t kbps = header.bitrate / 1000;
      duration = kbps != 0 ? static_cast<int64_t>(static_cast<uint64_t>(audiobytes_) * 8 / kbps)
                           : ScaleTime(audiobytes_, 8000, header.bitrate);
    }
    s_.duration = ClampInt32(std::max<int64_t>(duration, 0));
    s_.position = 0;
    const int32_t marka = s_.marks != nullptr ? s_.marks->a.load() : 0;
    s_.seek = marka > 0 ? marka : -1;
    s_.samplerate = static_cast<int32_t>(header.samplerate);

    inbuf_ = NewBuffer(kInputBytes);
    if (!inbuf_) {
      svLog("svPlayMp3 SVMALLOC g_mp3inpbuf failed");
      return 1;
    }
    decbuf_ = NewBuffer(kDecodeBytes);
    if (!decbuf_) {
      svLog("svPlayMp3 SVMALLOC g_mp3decbuf failed");
      return 1;
    }
    timer_ = mad_timer_zero;
    return 0;
  }

  // The song was opened before the loop (OpenSong), so that each refusal logs only
  // its own line.
  int Open() override {
    s_.seekable = 1;
    return 0;
  }
  void Close() override {
    s_.seekable = 0;
    svCloseFile(file_);
  }

  bool ServeSeek() override {
    int64_t request = s_.seek.load();
    const int32_t duration = s_.duration.load();
    if (request == -1 || duration <= 0) return false;
    // A newer request that came meanwhile stays pending for the next pass.
    s_.seek.compare_exchange_strong(request, -1);
    const auto e = static_cast<int32_t>(std::clamp<int64_t>(request, 0, duration));
    s_.position = e;
    const int64_t byte = audiostart_ + ScaleTime(e, audiobytes_, duration);
    if (svSetFilePointer(file_, byte, 0) < 0) return true;
    mad_timer_set(&timer_, static_cast<unsigned long>(e / 1000),
                  static_cast<unsigned long>(e % 1000), 1000);
    mad_frame_mute(&frame_);
    mad_synth_mute(&synth_);
    // All buffered input is dropped, and a tag skip still under way with it; the next
    // pass reads from the new place.
    stream_.skiplen = 0;
    filled_ = 0;
    needdata_ = true;
    eof_ = false;
    resync_ = e > 0;
    return true;
  }
  void RequestSeek(int32_t ms) override { Mp3SeekRequest(s_, ms); }
  void ClearSeek() override { s_.seek = -1; }
  DecodePass Decode() override;
  int32_t Position() override { return TimerMs(timer_); }

 private:
  bool Refill();
  void Resync();
  void Limit(int64_t peak);

  DecodeSession& s_;
  DitherState* dither_;  // left and right, in the session's MP3 memory
  Mp3Options options_;
  mad_fixed_t limitergain_ = MAD_F_ONE;  // the automatic limiter's gain of this song
  std::unique_ptr<uint8_t[]> inbuf_;     // kInputBytes of input
  std::unique_ptr<uint8_t[]> decbuf_;    // kDecodeBytes of PCM
  SvFile file_;
  int64_t filesize_ = 0;
  int64_t audiostart_ = 0;  // the first byte after a leading ID3v2 tag
  int64_t audiobytes_ = 0;  // the bytes between the tags
  struct mad_stream stream_;
  struct mad_frame frame_;
  struct mad_synth synth_;
  mad_timer_t timer_ = mad_timer_zero;
  uint32_t filled_ = 0;   // bytes of inbuf_ handed to libmad
  bool needdata_ = true;  // libmad wants more input
  bool eof_ = false;      // the file has been read to its end
  bool resync_ = false;   // a seek into the song: two frames to pass before output
  int badcrc_ = 0;        // the previous frame had a bad CRC
};

// Keeps the bytes libmad has not taken, then reads as much as fits after them. At the
// end of the file libmad's guard bytes are appended so that it can take the last frame.
// libmad asks for more only with less than a frame left, so the buffer is refilled
// from almost empty, in reads of up to 200000 bytes. False after a read error.
bool Mp3Decoder::Refill() {
  uint8_t* in = inbuf_.get();
  if (filled_ > 0 && stream_.next_frame != nullptr) {
    const size_t used = static_cast<size_t>(stream_.next_frame - in);
    const uint32_t keep = used < filled_ ? filled_ - static_cast<uint32_t>(used) : 0;
    std::memmove(in, in + (filled_ - keep), keep);
    filled_ = keep;
  }
  const uint32_t room = kInputBytes - MAD_BUFFER_GUARD - filled_;
  uint32_t got = 0;
  if (svReadFile(file_, in + filled_, room, &got) == 0) {
    svLog("svPlayMp3 svReadFile failed on '%s'", s_.path);
    return false;
  }
  if (got == 0) {
    eof_ = true;
    std::memset(in + filled_, 0, MAD_BUFFER_GUARD);
    got = MAD_BUFFER_GUARD;
  }
  filled_ += got;
  mad_stream_buffer(&stream_, in, filled_);
  return true;
}

// After a seek: two frames are decoded and counted in the position; the second is
// synthesized into nothing so that the filter holds real history again.
void Mp3Decoder::Resync() {
  int decoded = 0;
  while (decoded < 2) {
    if (mad_frame_decode(&frame_, &stream_) != 0) {
      if (MAD_RECOVERABLE(stream_.error)) continue;
      break;
    }
    ++decoded;
    mad_timer_add(&timer_, frame_.header.duration);
    if (decoded == 2) mad_synth_frame(&synth_, &frame_);
  }
}

// The automatic limiter: a clipped frame lowers the gain of the frames to come; the
// play loop's reset request (level kLimiterResetLevel) restores it on a frame that
// did not clip.
void Mp3Decoder::Limit(int64_t peak) {
  if (peak > 0) {
    const double l = static_cast<double>(MAD_F_ONE + ((peak * kClipReduction) >> MAD_F_FRACBITS));
    const double gain = (limitergain_ / kFixedOne) / (l / kFixedOne) * kFixedOne + 0.5;
    limitergain_ = static_cast<mad_fixed_t>(std::trunc(gain));
    s_.level = limitergain_ / kFixedOne;
  } else if (s_.level.load() == kLimiterResetLevel) {
    limitergain_ = MAD_F_ONE;
    s_.level = 1.0;
  }
}

DecodePass Mp3Decoder::Decode() {
  for (;;) {
    if (needdata_) {
      if (eof_) return DecodePass::kEndOfStream;
      // A long stretch without frames still sees a stop: the loop checks it next.
      if (s_.stop.load() != 0) return DecodePass::kGoOn;
      if (!Refill()) return DecodePass::kFailed;
      needdata_ = false;
      if (resync_) {
        Resync();
        resync_ = false;
      }
    }
    if (mad_frame_decode(&frame_, &stream_) != 0) {
      if (MAD_RECOVERABLE(stream_.error)) {
        if (Mp3HandleError(stream_, frame_, &badcrc_, true) == Mp3ErrorAction::kSkip) continue;
      } else if (stream_.error == MAD_ERROR_BUFLEN) {
        needdata_ = true;
        continue;
      } else {
        return DecodePass::kFailed;  // unrecoverable: the song ends
      }
    } else {
      badcrc_ = 0;
    }
    if (limitergain_ != MAD_F_ONE) ScaleFrame(frame_, limitergain_);
    // A level gain of 0 dB (the factory level) is exactly one: no pass over the frame.
    if ((options_.mode & 4) != 0 && options_.levelgain != MAD_F_ONE)
      ScaleFrame(frame_, options_.levelgain);
    mad_synth_frame(&synth_, &frame_);
    s_.channels = synth_.pcm.channels == 1 ? 1 : 2;
    int64_t peak = 0;
    uint32_t bytes = Mp3ConvertFrame(synth_.pcm, std::span(decbuf_.get(), kDecodeBytes), dither_[0],
                                     dither_[1], (options_.mode & 2) != 0 ? &peak : nullptr);
    Limit(peak);
    mad_timer_t t;
    mad_timer_set(&t, 0, synth_.pcm.length, synth_.pcm.samplerate);
    mad_timer_add(&timer_, t);
    s_.position = Position();
    if (bytes == 0) continue;
    if (!WriteDecodedChunk(s_, "Mp3DecodeFrame", decbuf_.get(), static_cast<int>(bytes))) {
      s_.stop.fetch_or(kStopRequested);
      return DecodePass::kFailed;
    }
    return DecodePass::kGoOn;
  }
}

}  // namespace

void svPlayMp3(DecodeSession& s) {
  if (s.path[0] == '\0') {
    svLog("svPlayMp3 error null filename");
    return;
  }
  s.swapbytes = 0;
  s.ininterleaved = 1;
  Mp3Decoder decoder(s);
  if (decoder.OpenSong() != 0) return;
  RunPlayLoop(decoder, s, PlayNames{"svPlayMp3", "svCreateFile"});
}

int32_t Mp3SeekRequest(DecodeSession& s, int32_t ms) {
  if (s.duration.load() >= 0) s.seek = ms;
  return ms;
}

Mp3Options Mp3OptionsFrom(int32_t limitermode, int32_t limiterlevel) {
  double db = 0.0;
  if (limiterlevel > 63) {
    db = 16.0;
  } else if (limiterlevel < 1) {
    db = -16.0;
  } else {
    db = limiterlevel / 2.0 - 16.0;
  }
  const double x = (limitermode & 4) != 0 ? db : 0.0;
  Mp3Options o;
  o.mode = limitermode;
  if (x != 0.0)
    o.levelgain = static_cast<mad_fixed_t>(std::lround(std::pow(10.0, std::min(x, 18.0) * 0.05) * kFixedOne));
  return o;
}
