// Raw AAC songs (ADTS, ADIF or headerless) read with libfaad2: the open step shared by
// the play function and the information dump, and the frame-by-frame decoding, from
// disk or from the song memory.
//
// The song is read through a 4608-byte buffer (768 bytes for each of up to six
// channels, the most one frame can take). An ID3v2 tag at the start is stepped over,
// however large; an ID3v1 ("TAG"), Lyrics3 ("LYRICSBEGIN") or APE ("APETAGEX") tag
// reaching the start of the buffer ends the stream.
#pragma once

#include <neaacdec.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "decoders/aac_frames.h"
#include "decoders/song_file.h"
#include "core/decode_session.h"

inline constexpr int kAacBufferBytes = 4608;

// The kind of stream found behind the tag.
enum class AacHeader { kNone, kAdts, kAdif };

// What a scan of the ADTS frames found.
struct AdtsScan {
  int32_t rate = 44100;   // sampling rate of the first frame (0 for a reserved index)
  int64_t frames = 0;     // frames counted
  int64_t bytes = 0;      // their bytes
  int32_t bitrate = 0;    // kbit/s
  double seconds = 0;     // length
};

// One raw AAC song open for decoding. The fields are those of the open song; Clear
// makes the record fit for the next one.
struct AacStream {
  AacStream() = default;
  ~AacStream();
  AacStream(const AacStream&) = delete;
  AacStream& operator=(const AacStream&) = delete;

  NeAACDecHandle decoder = nullptr;
  int inbuffer = 0;        // bytes of undecoded input held at the start of buffer
  int consumed = 0;        // bytes taken by the last step, not yet shifted out
  int64_t fileoffset = 0;  // file position of the first byte held
  int64_t filesize = 0;    // size of the song in bytes
  std::unique_ptr<unsigned char[]> buffer;  // kAacBufferBytes of input
  int ateof = 0;           // 1 when the file has no more bytes
  SongFile file;           // the open song, disk or memory
  NeAACDecFrameInfo frameinfo{};  // of the last decoded frame
  unsigned char frameinfospill[kAacFrameInfoSpill] = {};  // libfaad2's overflow of frameinfo
  DecodeSession* song = nullptr;  // the session opened for (a dump's own record)
  int64_t tagsize = 0;     // bytes of the ID3v2 tag in front (0 for none)
  AacHeader header = AacHeader::kNone;
  int32_t bitrate = 0;     // kbit/s, from the scan or the ADIF header (0 when unknown)
  int decodes = 0;         // frames decoded so far
  bool skipping = false;   // a damaged frame was skipped (logged once a song)
  bool resynced = false;   // the last step skipped a damaged frame
};

// Opens s->song->path (from disk when fromfile is non-zero, else from the song's bytes
// in s->song->memory), steps over an ID3v2 tag, finds the length (ADTS scan, ADIF
// header or the estimate for a headerless stream) and starts the decoder on the first
// bytes; sets the song's duration, samplerate and position 0. 0, or 1 after logging "AacOpenFile null context
// pointer", "AacOpenFile svfopen failed on '%s'", "AacOpenFile memfopen failed on
// '%s'", "AacOpenFile Memory allocation error" or "AacOpenFile error initializing
// decoder library."; everything opened is closed again on a failure.
int AacOpenFile(AacStream* s);
// Closes the decoder and the file and frees the buffer; "AacCloseFile null context
// pointer" for a null s. Harmless on a stream already closed.
void AacCloseFile(AacStream* s);

// Scans the ADTS frames from the buffer's start to the end of the file (or the first
// byte that is not a frame) and computes the length and bit rate. Leaves the buffer at
// the end of the scan. A frame length below the 7 bytes of its own header ends the scan.
AdtsScan AacScanAdts(AacStream& s);

// Decodes the next frame from the held bytes and moves past what it took. Returns the
// decoded samples (s.frameinfo tells how many, of how many channels) or nullptr with
// s.frameinfo.samples 0. A damaged frame of an ADTS stream is skipped to the next good
// frame (a header that parses, followed by another sync word), logged once a song:
// "AacDecodeFrame damaged frame skipped at byte %lld (%s) '%s'". Otherwise *failed is
// set when the decoder reported an error, after logging "faacDecDecode failed : %s
// '%s'". Refills the buffer afterwards.
void* AacDecodeFrame(AacStream& s, bool* failed);
// True while there is input to decode: bytes held, and the last decode (after the
// first, which gives no samples) gave samples or skipped a damaged frame.
bool AacHasMore(const AacStream& s);
