// FLAC songs read with libFLAC's stream decoder: the open step shared by the play
// function and the information dump, from disk (init_file) or from the song memory
// (init_stream over a memory file). The decoder's write callback collects the decoded
// frames, interleaved, in the context's sample buffer.
#pragma once

#include <FLAC/stream_decoder.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// One FLAC song open for decoding. The context is libFLAC's client data while the song
// is open, so it never moves. It belongs to one thread at a time.
struct FlacContext {
  FlacContext() = default;
  ~FlacContext();
  FlacContext(const FlacContext&) = delete;
  FlacContext& operator=(const FlacContext&) = delete;

  const char* path = nullptr;   // the song's path
  int fromfile = 0;             // 1: from disk, 0: from the song memory
  std::span<const unsigned char> memory;  // fromfile 0: the song's bytes
  FLAC__StreamDecoder* decoder = nullptr;
  int mem = 0;                  // memory: the memory-file handle the decoder reads
  int error = 0;                // 1 after a decoding error other than lost sync: the
                                // next frame is refused and decoding stops
  int eof = 0;                  // 1 when the decoder has no more samples to give
  int64_t totalsamples = 0;     // samples per channel (STREAMINFO; 0 when unknown)
  int bitspersample = 0;        // STREAMINFO
  int channels = 0;             // STREAMINFO
  int samplerate = 0;           // STREAMINFO
  int32_t duration = 0;         // totalsamples * 1000 / samplerate, ms
  std::vector<int32_t> samples; // decoded frames, interleaved, all channels; the held
                                // ones start at frame first. It only grows while the
                                // song is open, so a frame appended is written once
                                // (no zero fill) and dropped frames are not moved.
  size_t first = 0;             // the first held frame's index in samples
  size_t frames = 0;            // frames held in samples
};

// The held frames' samples, interleaved (frames * channels of them).
inline std::span<const int32_t> FlacHeldSamples(const FlacContext& ctx) {
  const size_t ch = static_cast<size_t>(ctx.channels);
  return std::span<const int32_t>(ctx.samples).subspan(ctx.first * ch, ctx.frames * ch);
}

// Opens ctx->path (ctx->fromfile: disk, or its bytes ctx->memory) and reads its metadata, so
// that the STREAMINFO fields are set. 0, or 1 after logging "FlacOpenFile null context
// pointer", "FlacOpenFile FLAC__file_decoder_new failed on '%s'" or "FlacOpenFile
// safe_decoder_init_ failed on '%s'" (unreadable, not FLAC, bad or unplayable
// STREAMINFO: no sample rate, 0 or more than 8 channels, widths outside 4..32 bits).
// ctx still needs FlacCloseFile after a failure.
int FlacOpenFile(FlacContext* ctx);
// Finishes and deletes the decoder and closes the file; "FlacCloseFile null context
// pointer" for a null ctx.
void FlacCloseFile(FlacContext* ctx);
// Decodes frames until at least want frames are held, the stream ends or a frame fails
// (then eof is set; a failure logs "svPlayFlac FLAC__file_decoder_process_single failed
// samples=%d" with the frames held).
void FlacFill(FlacContext& ctx, size_t want);
// Drops the first n frames held (at most ctx.frames).
void FlacDropFrames(FlacContext& ctx, size_t n);
