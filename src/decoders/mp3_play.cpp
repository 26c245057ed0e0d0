#include "decoders/mp3_play.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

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
// libmad's synthesis gives an encoder's input sample this many samples later than the
// encoder's delay says.
constexpr int64_t kDecoderDelay = 529;
// A seek in a song with gapless data starts decoding this many frames before the
// target's frame: they refill the bit reservoir (up to 511 bytes back, five frames at
// the lowest rates), the overlap and the synthesis filter, so that the target's frame
// decodes as in a play from the start.
constexpr int64_t kWarmFrames = 8;

// A libmad error after the frame's header was read: the frame was there.
bool FrameWasThere(enum mad_error error) { return error >= MAD_ERROR_BADCRC; }

// What the MP3 decoder keeps in its session from song to song: the dither records of
// left and right, as the noise shaping wants a continuous error.
struct Mp3Memory final : FormatMemory {
  DitherState dither[2];
};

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
  explicit Mp3Decoder(DecodeSession& s) : s_(s), dither_(KeptRecord<Mp3Memory>(s, PlayKind::Mp3).dither) {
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
      duration = Mp3FramesMs(header, xing.frames);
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
    spf_ = 32 * MAD_NSBSAMPLES(&header);
    if (const int64_t original = Mp3OriginalSamples(xing.lame, header); original > 0) {
      // The song's samples are those of the gapless data, counted from the tag frame.
      gapless_ = true;
      segments_.push_back(SegmentAt(0, xing.lame));
      duration = ScaleTime(original, 1000, header.samplerate);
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
    s_.seekable = 1;  // a request stored before the song opened (the start mark) stays
    return 0;
  }
  void Close() override {
    EndServingSeeks(s_);
    svCloseFile(file_);
  }

  bool ServeSeek() override {
    int64_t request = s_.seek.load();
    const int32_t duration = s_.duration.load();
    if (request == -1 || duration <= 0) return false;
    // A newer request that came meanwhile stays pending for the next pass.
    s_.seek.compare_exchange_strong(request, -1);
    const auto e = static_cast<int32_t>(std::clamp<int64_t>(request, 0, duration));
    if (gapless_) return SeekToSample(ScaleTime(e, s_.samplerate.load(), 1000));
    s_.position = e;
    const int64_t byte = audiostart_ + ScaleTime(e, audiobytes_, duration);
    if (svSetFilePointer(file_, byte, 0) < 0) return true;
    bufstart_ = byte;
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
  int32_t Position() override {
    if (!gapless_) return TimerMs(timer_);
    const int64_t rate = s_.samplerate.load();
    return rate > 0 ? ClampInt32((outpos_ * 1000 + rate / 2) / rate) : 0;
  }

 private:
  // A song with gapless data plays its original samples only. The stream's samples are
  // counted from the start of its first frame (the tag frame): frame j holds samples
  // j * spf_ on. A segment is the stretch of them that one tag frame describes; a
  // song appended to another with its own tag frame begins a new one.
  struct Segment {
    int64_t tagframe = 0;  // the frame that holds the tag
    int64_t first = 0;     // the stream sample of the first original sample
    int64_t end = 0;       // the stream sample after the last original one
    int64_t out = 0;       // what the first original sample is in the song's count
  };
  Segment SegmentAt(int64_t tagframe, const Mp3LameTag& lame) const {
    Segment g;
    g.tagframe = tagframe;
    g.first = (tagframe + 1) * spf_ + lame.delay + kDecoderDelay;
    g.end = g.first + int64_t{lame.frames} * spf_ - lame.delay - lame.padding;
    if (!segments_.empty()) g.out = segments_.back().out + segments_.back().end - segments_.back().first;
    return g;
  }
  bool SeekToSample(int64_t sample);
  int64_t NoteFrame();
  bool StepOverFrame();
  uint32_t OriginalPart(int64_t frame, uint32_t length, uint32_t* skipped);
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
  int64_t bufstart_ = 0;  // the file offset of inbuf_[0]

  // Gapless play (see Segment).
  bool gapless_ = false;
  int64_t spf_ = 1152;              // samples a frame
  std::vector<Segment> segments_;   // in stream order
  std::vector<int64_t> frameat_;    // the file offset of each frame passed so far
  int64_t cursor_ = 0;              // the number of the frame read next
  int64_t skipto_ = 0;              // frames before it are stepped over, unread
  int64_t from_ = 0;                // the first stream sample to play (a seek's target)
  int64_t outpos_ = 0;              // the song's count of the next sample to play
};

// Seeks to the song's original sample: decoding restarts kWarmFrames before the frame
// that holds it, and output starts at it. Frames not passed yet are stepped over by
// their headers, from the last one known. True (a seek was served).
bool Mp3Decoder::SeekToSample(int64_t sample) {
  const auto seg = std::find_if(segments_.rbegin(), segments_.rend(),
                                [&](const Segment& g) { return g.out <= sample; });
  const Segment& g = seg != segments_.rend() ? *seg : segments_.front();
  const int64_t at = g.first + std::clamp<int64_t>(sample - g.out, 0, g.end - g.first);
  from_ = at;
  outpos_ = g.out + (at - g.first);
  s_.position = Position();
  skipto_ = std::max(at / spf_ - kWarmFrames, g.tagframe + 1);
  cursor_ = std::min<int64_t>(skipto_, std::max<int64_t>(static_cast<int64_t>(frameat_.size()) - 1, 0));
  const int64_t byte = frameat_.empty() ? 0 : frameat_[static_cast<size_t>(cursor_)];
  if (svSetFilePointer(file_, byte, 0) < 0) return true;
  bufstart_ = byte;
  mad_frame_mute(&frame_);
  mad_synth_mute(&synth_);
  stream_.skiplen = 0;
  stream_.md_len = 0;  // the bit reservoir comes back with the frames before the target
  filled_ = 0;
  needdata_ = true;
  eof_ = false;
  return true;
}

// The frame whose header libmad has just read: its number, with its file offset kept
// when it is a frame not passed before.
int64_t Mp3Decoder::NoteFrame() {
  if (cursor_ == static_cast<int64_t>(frameat_.size()))
    frameat_.push_back(bufstart_ + (stream_.this_frame - inbuf_.get()));
  return cursor_++;
}

// Steps over one frame by its header, on the way to a seek's target. False when the
// stream needs more input or ended.
bool Mp3Decoder::StepOverFrame() {
  struct mad_header header;
  mad_header_init(&header);
  if (mad_header_decode(&header, &stream_) == 0) {
    NoteFrame();
    return true;
  }
  if (MAD_RECOVERABLE(stream_.error)) {
    Mp3HandleError(stream_, frame_, &badcrc_, false);  // a tag is stepped over
    return true;
  }
  if (stream_.error == MAD_ERROR_BUFLEN) needdata_ = true;
  return false;
}

// The part of frame's length samples that the song plays: its count, with the samples
// before it in *skipped. The song's count goes on to the frame's end.
uint32_t Mp3Decoder::OriginalPart(int64_t frame, uint32_t length, uint32_t* skipped) {
  auto seg = std::find_if(segments_.rbegin(), segments_.rend(),
                          [&](const Segment& g) { return g.tagframe <= frame; });
  const Segment& g = seg != segments_.rend() ? *seg : segments_.front();
  const int64_t begin = frame * spf_;
  const int64_t end = begin + length;
  const int64_t lo = std::max({begin, g.first, from_});
  const int64_t hi = std::min(end, g.end);
  if (end > from_) outpos_ = g.out + std::clamp<int64_t>(end - g.first, 0, g.end - g.first);
  *skipped = 0;
  if (hi <= lo) return 0;
  *skipped = static_cast<uint32_t>(lo - begin);
  return static_cast<uint32_t>(hi - lo);
}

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
    bufstart_ += filled_ - keep;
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
    if (gapless_ && cursor_ < skipto_) {
      if (!StepOverFrame() && !needdata_) return DecodePass::kFailed;
      continue;
    }
    int64_t frameno = 0;  // gapless: the number of the frame
    if (mad_frame_decode(&frame_, &stream_) != 0) {
      if (MAD_RECOVERABLE(stream_.error)) {
        if (gapless_ && FrameWasThere(stream_.error)) frameno = NoteFrame();
        if (Mp3HandleError(stream_, frame_, &badcrc_, true) == Mp3ErrorAction::kSkip) continue;
      } else if (stream_.error == MAD_ERROR_BUFLEN) {
        needdata_ = true;
        continue;
      } else {
        return DecodePass::kFailed;  // unrecoverable: the song ends
      }
    } else {
      badcrc_ = 0;
      if (gapless_) {
        frameno = NoteFrame();
        // The tag frame of a song appended to this one.
        if (frameno > segments_.back().tagframe) {
          if (Mp3LameTag lame = Mp3ParseLameTag(stream_.anc_ptr, stream_.anc_bitlen); lame.found)
            segments_.push_back(SegmentAt(frameno, lame));
        }
      }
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
    uint8_t* pcm = decbuf_.get();
    if (gapless_ && bytes != 0) {
      const uint32_t width = bytes / synth_.pcm.length;
      uint32_t skipped = 0;
      bytes = OriginalPart(frameno, synth_.pcm.length, &skipped) * width;
      pcm += skipped * width;
    }
    s_.position = Position();
    if (bytes == 0) continue;
    if (!WriteDecodedChunk(s_, "Mp3DecodeFrame", pcm, static_cast<int>(bytes))) {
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
