// MPEG audio (layers I to III) header scan: the first representative frame header of a
// song and its Xing data, and the handling of recoverable libmad errors that the scan
// and the MP3 player share.
#pragma once

#include <mad.h>

#include <cstdint>

#include "decoders/memfile.h"

// Bits of XingHeader::flags.
inline constexpr uint32_t kXingFrames = 1;
inline constexpr uint32_t kXingBytes = 2;
inline constexpr uint32_t kXingToc = 4;
inline constexpr uint32_t kXingScale = 8;

// The encoder's gapless data in the tag frame at a stream's start: a "Xing" (VBR) or
// "Info" (CBR) frame whose Xing fields are followed by the LAME extension (written by
// LAME and by libavcodec). The frame itself holds no sound; the stream's original
// samples are the frames after it less delay samples at the start and padding
// samples at the end: frames * samples a frame - delay - padding.
struct Mp3LameTag {
  bool found = false;
  uint32_t frames = 0;   // audio frames after the tag frame
  uint32_t delay = 0;    // the encoder's delay, 12 bits
  uint32_t padding = 0;  // the samples added at the end, 12 bits
};

// The Xing data of a VBR stream's first frame. flags 0: none found. lame: the first
// frame's gapless data, also in a CBR stream ("Info"), which has no Xing data.
struct XingHeader {
  uint32_t flags = 0;
  uint32_t frames = 0;  // frames of the stream (kXingFrames)
  uint32_t bytes = 0;   // bytes of the stream (kXingBytes)
  uint8_t toc[100] = {};
  uint32_t scale = 0;
  Mp3LameTag lame;
};

// Reads Xing data from bitlen ancillary bits at ptr: "Xing", flags, then each flagged
// field in turn. True when it is there and whole; otherwise xing.flags is 0.
bool Mp3ParseXing(XingHeader& xing, struct mad_bitptr ptr, unsigned int bitlen);

// Reads the gapless data of a tag frame from its bitlen ancillary bits at ptr: "Xing" or
// "Info", the flags, the Xing fields (the frame count among them), then the LAME
// extension: a 9-byte encoder name beginning "LAME", "Lavc" or "Lavf", and the 12-bit
// delay and padding 21 bytes after it. found false when any of it is missing.
Mp3LameTag Mp3ParseLameTag(struct mad_bitptr ptr, unsigned int bitlen);

// The original samples of a song whose first frame holds gapless data and whose frames
// are like header (their samples a frame, the rate): the frames' samples less delay and
// padding. -1 when there is no such data or it leaves no sample.
int64_t Mp3OriginalSamples(const Mp3LameTag& lame, const struct mad_header& header);

// The length in ms of frames frames like header: the frame time multiplied first, then
// rounded, so that no rounding of one frame adds up over the song.
int64_t Mp3FramesMs(const struct mad_header& header, uint32_t frames);

// What to do with a frame whose decoding reported a recoverable error.
enum class Mp3ErrorAction { kSkip, kUse };

// The shared error handler. Lost sync: a tag (ID3v2 or ID3v1) starting where the sync
// word was expected is stepped over as a whole; the frame is skipped. Bad CRC while
// playing (playing true): a second bad frame in a row is muted, the first is used and
// remembered in *badcrc; during the scan the frame is just used. Any other error skips.
Mp3ErrorAction Mp3HandleError(struct mad_stream& stream, struct mad_frame& frame, int* badcrc,
                              bool playing);

// The tag bytes around a song's audio: an ID3v2 tag at its start (its size as libid3tag
// reads it from the tag header) and an ID3v1 tag ("TAG", 128 bytes) at its end.
struct Mp3Tags {
  int64_t front = 0;
  int64_t back = 0;
};
// Looks for both in file of size bytes; the position is left at byte 0. Tag sizes are
// bounded by the file: what is left between them is the audio.
Mp3Tags Mp3FindTags(SvFile file, int64_t size);

// Finds the header of the song's first representative frame in file, read from its
// current position: the first frame, or the frame after it when the first holds Xing
// data (stored in *xing, with the first frame's gapless data in xing->lame). 0, or -1 when no frame was found or the file could not be
// read, after "madscanheader svReadFile failed on '%s'" (path, the song's name).
int madscanheader(SvFile file, struct mad_header* header, XingHeader* xing, const char* path);
