/*
 * Works out what must be known of an MPEG audio song before it is decoded: the header that stands
 * for it, its Xing and LAME data, and the tags around the audio. madscanheader feeds libmad
 * through a small window until a frame decodes, then hands the first frame's ancillary bits to
 * both parsers. Mp3OriginalSamples and Mp3FramesMs turn those numbers into lengths. Mp3HandleError
 * serves the scan and the play loop alike. The scan leaves the file pointer where its reading
 * stopped; Mp3FindTags puts it back to the start.
 */
#include "decoders/mp3_scan.h"

#include <id3tag.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/log.h"

namespace {

constexpr unsigned long kXingMagic = (static_cast<unsigned long>('X') << 24) | ('i' << 16) |
                                     ('n' << 8) | 'g';
// Only Mp3ParseLameTag accepts this mark; Mp3ParseXing refuses it, so such a frame can give
// gapless data while its own header stands for the song.
constexpr unsigned long kInfoMagic = (static_cast<unsigned long>('I') << 24) | ('n' << 16) |
                                     ('f' << 8) | 'o';
constexpr uint32_t kScanBytes = 8192;
// The LAME extension: the encoder's name, then (21 bytes after its start) delay and
// padding in 3 bytes.
constexpr unsigned int kLameNameBytes = 9;
constexpr unsigned int kLameDelayAt = 21;

// Takes n bits into *value when that many are left.
bool TakeBits(struct mad_bitptr& ptr, unsigned int& bitlen, unsigned int n, uint32_t* value) {
  // On a refusal nothing is consumed and *value keeps what it held.
  if (bitlen < n) return false;
  *value = static_cast<uint32_t>(mad_bit_read(&ptr, n));
  bitlen -= n;
  return true;
}

}  // namespace

bool Mp3ParseXing(XingHeader& xing, struct mad_bitptr ptr, unsigned int bitlen) {
  xing.flags = 0;
  uint32_t magic = 0, flags = 0;
  // The test for 64 bits covers magic and flags together, so the read of the flags below cannot
  // fall short.
  if (bitlen < 64 || !TakeBits(ptr, bitlen, 32, &magic) || magic != kXingMagic) return false;
  TakeBits(ptr, bitlen, 32, &flags);
  XingHeader x;
  x.flags = flags;
  // The optional fields follow each other in this order, each present only when its flag is set;
  // testing them in another order would read the wrong bits.
  if ((flags & kXingFrames) != 0 && !TakeBits(ptr, bitlen, 32, &x.frames)) return false;
  if ((flags & kXingBytes) != 0 && !TakeBits(ptr, bitlen, 32, &x.bytes)) return false;
  if ((flags & kXingToc) != 0) {
    if (bitlen < 8 * sizeof x.toc) return false;
    for (uint8_t& t : x.toc) {
      uint32_t v = 0;
      TakeBits(ptr, bitlen, 8, &v);
      t = static_cast<uint8_t>(v);
    }
  }
  if ((flags & kXingScale) != 0 && !TakeBits(ptr, bitlen, 32, &x.scale)) return false;
  // Reached only when each announced field was there; a truncated header leaves flags at 0. The
  // whole struct is replaced, lame included, so the LAME tag has to be stored after this call.
  xing = x;
  return true;
}

Mp3LameTag Mp3ParseLameTag(struct mad_bitptr ptr, unsigned int bitlen) {
  Mp3LameTag tag;
  uint32_t magic = 0, flags = 0, frames = 0, byte = 0;
  if (!TakeBits(ptr, bitlen, 32, &magic) || (magic != kXingMagic && magic != kInfoMagic) ||
      !TakeBits(ptr, bitlen, 32, &flags) || (flags & kXingFrames) == 0 ||
      !TakeBits(ptr, bitlen, 32, &frames))
    return tag;
  const unsigned int fields = ((flags & kXingBytes) != 0 ? 32 : 0) +
                              ((flags & kXingToc) != 0 ? 800 : 0) +
                              ((flags & kXingScale) != 0 ? 32 : 0);
  // Covers everything read from here on, since the skips below do not lower bitlen. With all three
  // fields present, 864 + 8 * 24 = 1056 bits must be left.
  if (bitlen < fields + 8 * (kLameDelayAt + 3)) return tag;
  mad_bit_skip(&ptr, fields);
  char name[kLameNameBytes] = {};
  for (char& c : name) {
    TakeBits(ptr, bitlen, 8, &byte);
    c = static_cast<char>(byte);
  }
  if (std::memcmp(name, "LAME", 4) != 0 && std::memcmp(name, "Lavc", 4) != 0 &&
      std::memcmp(name, "Lavf", 4) != 0)
    return tag;
  mad_bit_skip(&ptr, 8 * (kLameDelayAt - kLameNameBytes));
  uint32_t delay = 0, padding = 0;
  // Two 12-bit numbers share three bytes: 24 05 46 (hex) gives delay 0x240 = 576 and padding 0x546
  // = 1350.
  TakeBits(ptr, bitlen, 12, &delay);
  TakeBits(ptr, bitlen, 12, &padding);
  tag.found = true;
  tag.frames = frames;
  tag.delay = delay;
  tag.padding = padding;
  return tag;
}

// 100 frames of 1152 samples with delay 576 and padding 1344 leave 115200 - 1920 = 113280. A tag
// that would leave nothing gives -1, so the caller's test for > 0 falls back to the ordinary
// length.
int64_t Mp3OriginalSamples(const Mp3LameTag& lame, const struct mad_header& header) {
  const int64_t samples = int64_t{lame.frames} * 32 * MAD_NSBSAMPLES(&header);
  if (!lame.found || header.samplerate == 0 || samples <= int64_t{lame.delay} + lame.padding)
    return -1;
  return samples - lame.delay - lame.padding;
}

// Multiplies the exact frame duration before rounding to ms: 1000 frames of 1152 samples at 44100
// Hz give 26122 ms, where whole milliseconds per frame would give 26000.
int64_t Mp3FramesMs(const struct mad_header& header, uint32_t frames) {
  mad_timer_t t = header.duration;
  mad_timer_multiply(&t, static_cast<signed long>(frames));
  return mad_timer_count(t, MAD_UNITS_MILLISECONDS);
}

Mp3ErrorAction Mp3HandleError(struct mad_stream& stream, struct mad_frame& frame, int* badcrc,
                              bool playing) {
  switch (stream.error) {
    case MAD_ERROR_LOSTSYNC: {
      const unsigned char* at = stream.this_frame;
      if (at != nullptr && at < stream.bufend) {
        signed long tagsize = id3_tag_query(at, static_cast<id3_length_t>(stream.bufend - at));
        // The tag may be longer than the buffered bytes; libmad keeps the rest of the skip in
        // stream.skiplen and goes on with it in the next buffer.
        if (tagsize > 0) mad_stream_skip(&stream, static_cast<unsigned long>(tagsize));
      }
      return Mp3ErrorAction::kSkip;
    }
    // The frame counts as usable. In play the first bad one is heard as decoded and those directly
    // after it are muted, until the play loop clears *badcrc on a good frame.
    case MAD_ERROR_BADCRC:
      if (playing) {
        if (*badcrc != 0) {
          mad_frame_mute(&frame);
        } else {
          *badcrc = 1;
        }
      }
      return Mp3ErrorAction::kUse;
    default:
      return Mp3ErrorAction::kSkip;
  }
}

Mp3Tags Mp3FindTags(SvFile file, int64_t size) {
  Mp3Tags tags;
  std::array<unsigned char, 128> buf{};
  uint32_t got = 0;
  if (svSetFilePointer(file, 0, 0) == 0 && svReadFile(file, buf.data(), 10, &got) != 0 &&
      got == 10) {
    signed long tagsize = id3_tag_query(buf.data(), 10);
    // Capped at the file's size, so that the audio length the caller computes cannot become
    // negative.
    if (tagsize > 0) tags.front = std::min<int64_t>(tagsize, size);
  }
  // The 128 bytes must lie wholly behind the front tag, or the same bytes would be subtracted
  // twice.
  if (size - tags.front >= 128 && svSetFilePointer(file, size - 128, 0) == size - 128 &&
      svReadFile(file, buf.data(), 128, &got) != 0 && got == 128 &&
      std::memcmp(buf.data(), "TAG", 3) == 0)
    tags.back = 128;
  svSetFilePointer(file, 0, 0);
  return tags;
}

int madscanheader(SvFile file, struct mad_header* header, XingHeader* xing, const char* path) {
  xing->flags = 0;
  xing->lame = Mp3LameTag{};
  // The guard bytes after the data let libmad take the last frame of a short file.
  std::array<unsigned char, kScanBytes + MAD_BUFFER_GUARD> buf{};
  uint32_t filled = 0;
  int count = 0;
  int badcrc = 0;
  bool guarded = false;
  struct mad_stream stream;
  struct mad_frame frame;
  mad_stream_init(&stream);
  mad_frame_init(&frame);
  for (;;) {
    if (filled < kScanBytes) {
      uint32_t got = 0;
      if (svReadFile(file, buf.data() + filled, kScanBytes - filled, &got) == 0) {
        svLog("madscanheader svReadFile failed on '%s'", path);
        break;
      }
      if (got == 0) {
        // End of file: once more with the guard bytes, then the scan gives up.
        std::memset(buf.data() + filled, 0, MAD_BUFFER_GUARD);
        got = MAD_BUFFER_GUARD;
        guarded = true;
      }
      filled += got;
    }
    // Needed on each pass, as the bytes have moved and libmad's pointers into the buffer must be
    // set anew.
    mad_stream_buffer(&stream, buf.data(), filled);
    bool done = false;
    while (!done) {
      if (mad_frame_decode(&frame, &stream) != 0) {
        if (!MAD_RECOVERABLE(stream.error)) break;
        if (Mp3HandleError(stream, frame, &badcrc, false) == Mp3ErrorAction::kSkip) continue;
      }
      ++count;
      if (count > 1) {
        done = true;
      } else {
        // Both parsers get the bit pointer by value and so start at the same place.
        const bool vbr = Mp3ParseXing(*xing, stream.anc_ptr, stream.anc_bitlen);
        xing->lame = Mp3ParseLameTag(stream.anc_ptr, stream.anc_bitlen);
        done = !vbr;  // without Xing data the first frame stands for the song
      }
      // A Xing frame is no representative: the next frame's header is taken.
    }
    // One decoded frame is enough to stop, even if the frame after a Xing frame is not complete in
    // the window.
    if (done || count > 0) break;
    if (guarded) {
      // Nothing more to read: the end of the file, as a read of nothing would report it.
      svLog("madscanheader svReadFile failed on '%s'", path);
      break;
    }
    if (stream.error != MAD_ERROR_BUFLEN) break;
    // Keep what libmad has not taken yet and read on after it.
    const unsigned char* next = stream.next_frame != nullptr ? stream.next_frame : buf.data();
    // With 8192 bytes filled and libmad stopped at 8000, the last 192 move to the front and the
    // next read asks for 8000.
    uint32_t used = static_cast<uint32_t>(next - buf.data());
    uint32_t keep = used < filled ? filled - used : 0;
    if (keep >= kScanBytes) break;  // a full buffer libmad took nothing of: no frame here
    std::memmove(buf.data(), buf.data() + (filled - keep), keep);
    filled = keep;
  }
  int result = 0;
  // Without a frame *header stays untouched, and the caller has to set up an empty one itself.
  if (count == 0) {
    result = -1;
    svLog("madscanheader svReadFile failed on '%s'", path);
  } else {
    *header = frame.header;
  }
  mad_frame_finish(&frame);
  mad_stream_finish(&stream);
  return result;
}
