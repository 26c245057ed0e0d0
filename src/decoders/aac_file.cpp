#include "decoders/aac_file.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "decoders/aac_frames.h"
#include "platform/log.h"

namespace {

// Sampling rates of the ADTS header's 4-bit index; 13 to 15 are reserved.
constexpr int32_t kAdtsRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                    16000, 12000, 11025, 8000,  7350,  0,     0,     0};

// A headerless stream is taken to run at about 104 kbit/s: 12991 bytes a second.
constexpr double kHeaderlessBytesPerSecond = 12991.0;

bool StartsWith(const AacStream& s, const char* text) {
  size_t n = std::strlen(text);
  return static_cast<size_t>(s.inbuffer) >= n && std::memcmp(s.buffer.get(), text, n) == 0;
}

// True when held byte at begins an ADTS sync word.
bool AdtsSync(const AacStream& s, int at = 0) {
  return at >= 0 && s.inbuffer >= at + 2 && s.buffer[at] == 0xFF && (s.buffer[at + 1] & 0xF6) == 0xF0;
}

// The length of the ADTS frame whose header starts at held byte at, when the header
// parses: the sync word, a sampling rate that is not reserved and a length of at least
// the header's 7 bytes. 0 when not.
int AdtsFrameAt(const AacStream& s, int at) {
  if (at < 0 || at + 7 > s.inbuffer) return 0;
  const unsigned char* b = s.buffer.get() + at;
  if (b[0] != 0xFF || (b[1] & 0xF6) != 0xF0 || kAdtsRates[(b[2] >> 2) & 0x0F] == 0) return 0;
  const int length = (b[3] & 3) << 11 | b[4] << 3 | b[5] >> 5;
  return length >= 7 ? length : 0;
}

// Moves past n held bytes (never more than are held).
void Advance(AacStream& s, int64_t n) {
  int k = static_cast<int>(std::clamp<int64_t>(n, 0, s.inbuffer));
  s.fileoffset += k;
  s.consumed = k;
  s.inbuffer -= k;
}

// Shifts out what the last step took, tops the buffer up from the file and ends the
// stream at a trailing tag.
void Fill(AacStream& s) {
  unsigned char* buf = s.buffer.get();
  if (s.consumed > 0) {
    std::memmove(buf, buf + s.consumed, static_cast<size_t>(s.inbuffer));
    if (s.ateof == 0) {
      size_t want = static_cast<size_t>(kAacBufferBytes - s.inbuffer);
      size_t got = s.file.Read(buf + s.inbuffer, want);
      if (got < want) s.ateof = 1;
      s.inbuffer += static_cast<int>(got);
    }
    s.consumed = 0;
  }
  if ((s.inbuffer > 3 && StartsWith(s, "TAG")) || (s.inbuffer > 11 && StartsWith(s, "LYRICSBEGIN")) ||
      (s.inbuffer > 8 && StartsWith(s, "APETAGEX")))
    s.inbuffer = 0;
}

// Fills the whole buffer from file position at.
void LoadAt(AacStream& s, int64_t at) {
  s.inbuffer = 0;
  s.consumed = 0;
  s.fileoffset = at;
  s.ateof = 0;
  size_t got = s.file.Seek(at) ? s.file.Read(s.buffer.get(), kAacBufferBytes) : 0;
  s.inbuffer = static_cast<int>(got);
  if (got < static_cast<size_t>(kAacBufferBytes)) s.ateof = 1;
}

// Bytes of the ID3v2 tag at the buffer's start, 0 when there is none: the 10-byte
// header, the 28-bit syncsafe size and a 10-byte footer when its flag is set.
int64_t Id3v2Size(const AacStream& s) {
  if (s.inbuffer < 10 || !StartsWith(s, "ID3")) return 0;
  const unsigned char* b = s.buffer.get();
  int64_t size = 10 + ((int64_t{b[6]} & 0x7F) << 21 | (int64_t{b[7]} & 0x7F) << 14 |
                       (int64_t{b[8]} & 0x7F) << 7 | (int64_t{b[9]} & 0x7F));
  if ((b[5] & 0x10) != 0) size += 10;
  return size;
}

// After a damaged frame: moves on to the next good frame, one whose header parses and
// whose next frame also starts with a sync word (or which ends the stream). False when
// the stream ends first. stepover: the decoder took nothing of the damaged frame, whose
// header is not to be taken again.
bool AdtsResync(AacStream& s, bool stepover) {
  Fill(s);
  if (stepover) Advance(s, 1);
  for (;;) {
    Fill(s);
    int at = 0;
    while (at + 7 <= s.inbuffer && AdtsFrameAt(s, at) == 0) ++at;
    if (at + 7 > s.inbuffer) {
      if (s.ateof != 0) {
        s.inbuffer = 0;
        return false;
      }
      Advance(s, at);  // the last bytes may begin a header: they are kept
      continue;
    }
    if (at > 0) {
      Advance(s, at);
      Fill(s);
    }
    const int length = AdtsFrameAt(s, 0);
    if (length + 2 <= s.inbuffer ? AdtsSync(s, length) : s.ateof != 0 && length == s.inbuffer)
      return true;
    Advance(s, 1);
  }
}

int32_t ClampMs(double seconds) {
  double ms = std::trunc(seconds * 1000.0);
  if (!(ms > 0)) return 0;
  return ms >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

// Undoes a failed open: everything opened so far is closed.
int Refuse(AacStream* s) {
  AacCloseFile(s);
  return 1;
}

}  // namespace

AacStream::~AacStream() { AacCloseFile(this); }

AdtsScan AacScanAdts(AacStream& s) {
  AdtsScan scan;
  for (;;) {
    Fill(s);
    if (s.inbuffer <= 7 || !AdtsSync(s)) break;
    const unsigned char* b = s.buffer.get();
    if (scan.frames == 0) scan.rate = kAdtsRates[(b[2] >> 2) & 0x0F];
    int length = (b[3] & 3) << 11 | b[4] << 3 | b[5] >> 5;
    // A frame shorter than its own header would never move the scan on.
    if (length < 7) break;
    scan.bytes += length;
    if (length > s.inbuffer) break;
    Advance(s, length);
    ++scan.frames;
  }
  double f = scan.rate / 1024.0;
  double perframe = scan.frames > 0 ? static_cast<double>(scan.bytes) / (scan.frames * 1000.0) : 0.0;
  scan.bitrate = static_cast<int32_t>(std::trunc(8.0 * perframe * f + 0.5));
  scan.seconds = f != 0 ? static_cast<double>(scan.frames) / f : 1.0;
  return scan;
}

int AacOpenFile(AacStream* s) {
  if (s == nullptr || s->song == nullptr) {
    svLog("AacOpenFile null context pointer");
    return 1;
  }
  DecodeSession& song = *s->song;
  switch (s->file.Open(song.path, song.fromfile, song.memory)) {
    case SongFile::kOpened: break;
    case SongFile::kDiskFailed:
      svLog("AacOpenFile svfopen failed on '%s'", song.path);
      return 1;
    case SongFile::kMemoryFailed:
      svLog("AacOpenFile memfopen failed on '%s'", song.path);
      return 1;
  }
  s->filesize = s->file.Size();
  s->buffer.reset(new (std::nothrow) unsigned char[kAacBufferBytes]);
  if (!s->buffer) {
    svLog("AacOpenFile Memory allocation error");
    return Refuse(s);
  }
  std::memset(s->buffer.get(), 0, kAacBufferBytes);
  LoadAt(*s, 0);

  // A tag larger than the bytes held (a cover picture) is stepped over in the file.
  s->tagsize = Id3v2Size(*s);
  if (s->tagsize > 0) {
    if (s->tagsize <= s->inbuffer) {
      Advance(*s, s->tagsize);
      Fill(*s);
    } else {
      LoadAt(*s, s->tagsize);
    }
  }

  s->decoder = NeAACDecOpen();
  if (s->decoder == nullptr || !AacConfigureDecoder(s->decoder, true)) {
    svLog("AacOpenFile error initializing decoder library.");
    return Refuse(s);
  }

  double seconds = 0;
  const unsigned char* b = s->buffer.get();
  if (AdtsSync(*s)) {
    s->header = AacHeader::kAdts;
    AdtsScan scan = AacScanAdts(*s);
    s->bitrate = scan.bitrate;
    seconds = scan.seconds;
    LoadAt(*s, s->tagsize);
  } else if (StartsWith(*s, "ADIF")) {
    s->header = AacHeader::kAdif;
    // The 23-bit bit rate follows the flags, after the 72-bit copyright id if present.
    int skip = s->inbuffer > 4 && (b[4] & 0x80) != 0 ? 9 : 0;
    int64_t bits = 0;
    if (s->inbuffer >= 8 + skip)
      bits = (int64_t{b[4 + skip]} & 0x0F) << 19 | int64_t{b[5 + skip]} << 11 |
             int64_t{b[6 + skip]} << 3 | (int64_t{b[7 + skip]} & 0xE0) >> 5;
    // Without a bit rate the length is estimated as for a headerless stream.
    seconds = bits != 0 ? static_cast<double>(s->filesize) * 8.0 / static_cast<double>(bits) + 0.5
                        : static_cast<double>(s->filesize) / kHeaderlessBytesPerSecond;
    s->bitrate = static_cast<int32_t>(std::trunc(static_cast<double>(bits) / 1000.0 + 0.5));
  } else {
    s->header = AacHeader::kNone;
    seconds = static_cast<double>(s->filesize) / kHeaderlessBytesPerSecond;
    s->bitrate = 0;
  }
  song.duration = ClampMs(seconds);

  Fill(*s);
  unsigned long rate = 0;
  unsigned char channels = 0;
  long used = s->inbuffer > 0 ? NeAACDecInit(s->decoder, s->buffer.get(),
                                             static_cast<unsigned long>(s->inbuffer), &rate, &channels)
                              : -1;
  if (used < 0 || rate == 0 || rate > INT32_MAX) {
    svLog("AacOpenFile error initializing decoder library.");
    return Refuse(s);
  }
  Advance(*s, used);
  Fill(*s);
  song.samplerate = static_cast<int32_t>(rate);
  song.position = 0;
  s->decodes = 0;
  s->skipping = false;
  s->resynced = false;
  s->frameinfo = NeAACDecFrameInfo{};
  return 0;
}

void AacCloseFile(AacStream* s) {
  if (s == nullptr) {
    svLog("AacCloseFile null context pointer");
    return;
  }
  if (s->decoder != nullptr) NeAACDecClose(s->decoder);
  s->decoder = nullptr;
  s->file.Close();
  s->buffer.reset();
  s->inbuffer = 0;
  s->consumed = 0;
}

void* AacDecodeFrame(AacStream& s, bool* failed) {
  *failed = false;
  s.resynced = false;
  s.frameinfo = NeAACDecFrameInfo{};
  if (s.decoder == nullptr || s.inbuffer <= 0) return nullptr;
  void* samples = NeAACDecDecode(s.decoder, &s.frameinfo, s.buffer.get(),
                                 static_cast<unsigned long>(s.inbuffer));
  ++s.decodes;
  Advance(s, static_cast<int64_t>(std::min<unsigned long>(s.frameinfo.bytesconsumed, INT_MAX)));
  if (s.frameinfo.error > 0 && s.header == AacHeader::kAdts) {
    // A damaged frame of an ADTS stream: the song plays on from the next good frame.
    const int64_t at = s.fileoffset - s.consumed;
    const unsigned char error = s.frameinfo.error;
    s.frameinfo.samples = 0;
    if (AdtsResync(s, s.consumed == 0)) {
      if (!s.skipping)
        svLog("AacDecodeFrame damaged frame skipped at byte %lld (%s) '%s'",
              static_cast<long long>(at), NeAACDecGetErrorMessage(error),
              s.song != nullptr ? s.song->path : "");
      s.skipping = true;
      s.resynced = true;
      return nullptr;
    }
    s.frameinfo.error = error;
  }
  if (s.frameinfo.error > 0) {
    svLog("faacDecDecode failed : %s '%s'", NeAACDecGetErrorMessage(s.frameinfo.error),
          s.song != nullptr ? s.song->path : "");
    *failed = true;
    s.frameinfo.samples = 0;
    return nullptr;
  }
  if (s.frameinfo.bytesconsumed == 0 && s.frameinfo.samples == 0) {
    // Nothing taken and nothing given: the decoder would stay on these bytes for ever.
    s.inbuffer = 0;
    return nullptr;
  }
  Fill(s);
  if (samples == nullptr) s.frameinfo.samples = 0;
  return s.frameinfo.samples > 0 ? samples : nullptr;
}

bool AacHasMore(const AacStream& s) {
  return s.inbuffer > 0 && (s.decodes <= 1 || s.frameinfo.samples > 0 || s.resynced);
}
