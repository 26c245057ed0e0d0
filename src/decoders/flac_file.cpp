/*
 * Opens a FLAC stream, decodes it on demand and holds the decoded frames until the caller drops
 * them. FlacOpenFile creates the decoder and reads the metadata, which reaches the context through
 * OnMetadata. FlacFill then drives libFLAC, whose calls to OnWrite append interleaved frames
 * behind those already held, and FlacDropFrames releases them from the front. The callbacks cannot
 * return errors to the caller directly, so they leave them in the context's error field.
 * FlacCloseFile must follow an open, even a failed one, before the context is opened again.
 */
#include "decoders/flac_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "decoders/decoder.h"
#include "decoders/memfile.h"
#include "platform/log.h"

namespace {

// The client pointer is the context address handed over at init, which libFLAC keeps for every
// later callback.
FlacContext& Ctx(void* client) { return *static_cast<FlacContext*>(client); }

// ---- libFLAC's I/O callbacks over a memory file: each forwards to the stdio-style call.

FLAC__StreamDecoderReadStatus MemRead(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                      size_t* bytes, void* client) {
  int h = Ctx(client).mem;
  if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  *bytes = memfread(buffer, 1, *bytes, h);
  // A short read still counts as success. The end or a failure is reported by the next call, the
  // one that gets no bytes at all.
  if (*bytes > 0) return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  return memfeof(h) != 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                         : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
}

FLAC__StreamDecoderSeekStatus MemSeek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client) {
  // The memory file takes a signed offset, so a larger value would turn negative in the cast.
  if (offset > static_cast<FLAC__uint64>(INT64_MAX)) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  return memfseek(Ctx(client).mem, static_cast<int64_t>(offset), SEEK_SET) == 0
             ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
             : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus MemTell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client) {
  int64_t at = memftell(Ctx(client).mem);
  if (at < 0) return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
  *offset = static_cast<FLAC__uint64>(at);
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus MemLength(const FLAC__StreamDecoder*, FLAC__uint64* length, void* client) {
  struct stat st;
  if (memfstat(Ctx(client).mem, &st) != 0) return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
  *length = static_cast<FLAC__uint64>(st.st_size);
  return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool MemEof(const FLAC__StreamDecoder*, void* client) { return memfeof(Ctx(client).mem) != 0; }

// ---- The decoding callbacks.

void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client) {
  // Vorbis comment blocks arrive here too, because FlacDecoderInit asks for them, and are passed
  // over.
  if (block->type != FLAC__METADATA_TYPE_STREAMINFO) return;
  FlacContext& ctx = Ctx(client);
  const FLAC__StreamMetadata_StreamInfo& info = block->data.stream_info;
  ctx.totalsamples = static_cast<int64_t>(info.total_samples);
  ctx.bitspersample = static_cast<int>(info.bits_per_sample);
  ctx.channels = static_cast<int>(info.channels);
  ctx.samplerate = static_cast<int>(info.sample_rate);
  // For example, 441000 samples at 44100 Hz make 10000 ms. The cap keeps a huge sample count from
  // overflowing the 32-bit duration.
  int64_t ms = ScaleTime(ctx.totalsamples, 1000, ctx.samplerate);
  ctx.duration = static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
  // Room for 511 frames held plus the largest block the stream announces.
  ctx.samples.reserve((511 + static_cast<size_t>(info.max_blocksize)) * info.channels);
}

FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                       const FLAC__int32* const buffer[], void* client) {
  FlacContext& ctx = Ctx(client);
  // A frame of another shape than STREAMINFO's would not fit the buffer's layout.
  if (ctx.error != 0 || static_cast<int>(frame->header.channels) != ctx.channels ||
      static_cast<int>(frame->header.bits_per_sample) != ctx.bitspersample) {
    // The flag stays set until the next FlacOpenFile, so every later frame is refused as well. The
    // abort makes libFLAC's process call fail, which FlacFill turns into eof.
    ctx.error = 1;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  const size_t n = frame->header.blocksize;
  const size_t ch = static_cast<size_t>(ctx.channels);
  if ((ctx.first + ctx.frames + n) * ch > ctx.samples.size()) {
    // No room behind the held frames: they move to the front, and the buffer grows
    // when they and the new frame still do not fit.
    std::copy(ctx.samples.begin() + static_cast<long>(ctx.first * ch),
              ctx.samples.begin() + static_cast<long>((ctx.first + ctx.frames) * ch),
              ctx.samples.begin());
    ctx.first = 0;
    // Take stereo blocks of 4000 frames with 416 frames still held at index 3584. The new end,
    // (3584 + 416 + 4000) * 2 = 16000 values, exceeds the 8000 present, so the 416 move to the
    // front and the buffer grows to 4416 * 2 = 8832.
    if ((ctx.frames + n) * ch > ctx.samples.size()) ctx.samples.resize((ctx.frames + n) * ch);
  }
  // Taken only after the move and the resize, since either one changes where the new frame belongs
  // and a resize may reallocate the buffer.
  int32_t* out = ctx.samples.data() + (ctx.first + ctx.frames) * ch;
  if (ch == 1) {
    std::copy(buffer[0], buffer[0] + n, out);
  } else if (ch == 2) {
    const FLAC__int32* left = buffer[0];
    const FLAC__int32* right = buffer[1];
    for (size_t i = 0; i < n; ++i) {
      out[2 * i] = left[i];
      out[2 * i + 1] = right[i];
    }
  } else {
    for (size_t i = 0; i < n; ++i)
      for (size_t c = 0; c < ch; ++c) *out++ = buffer[c][i];
  }
  ctx.frames += n;
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client) {
  // After lost sync libFLAC searches for the next frame by itself, so decoding may go on. Other
  // errors, such as a CRC mismatch, make OnWrite refuse the next frame.
  if (status != FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC) Ctx(client).error = 1;
}

// Readies decoder for ctx: metadata read through, STREAMINFO known and playable.
bool FlacDecoderInit(FlacContext& ctx) {
  FLAC__StreamDecoder* d = ctx.decoder;
  // libFLAC accepts settings and an init call only in the uninitialized state. Finishing also
  // resets the settings, so they are made after it.
  if (FLAC__stream_decoder_get_state(d) != FLAC__STREAM_DECODER_UNINITIALIZED)
    FLAC__stream_decoder_finish(d);
  FLAC__stream_decoder_set_md5_checking(d, false);
  // This has to precede the respond calls, as it would cancel them.
  FLAC__stream_decoder_set_metadata_ignore_all(d);
  FLAC__stream_decoder_set_metadata_respond(d, FLAC__METADATA_TYPE_STREAMINFO);
  FLAC__stream_decoder_set_metadata_respond(d, FLAC__METADATA_TYPE_VORBIS_COMMENT);
  FLAC__StreamDecoderInitStatus init;
  if (ctx.fromfile != 0) {
    init = FLAC__stream_decoder_init_file(d, ctx.path, OnWrite, OnMetadata, OnError, &ctx);
  } else {
    ctx.mem = memfopen(ctx.path, ctx.memory);
    if (ctx.mem == 0) return false;
    init = FLAC__stream_decoder_init_stream(d, MemRead, MemSeek, MemTell, MemLength, MemEof,
                                            OnWrite, OnMetadata, OnError, &ctx);
  }
  if (init != FLAC__STREAM_DECODER_INIT_STATUS_OK) return false;
  // The process call can succeed although OnError has recorded a fault, hence the second test.
  if (!FLAC__stream_decoder_process_until_end_of_metadata(d) || ctx.error != 0) return false;
  // A stream without STREAMINFO leaves these fields at the zeros set by FlacOpenFile and is
  // refused here.
  return ctx.samplerate > 0 && ctx.channels >= 1 && ctx.channels <= 8 &&
         ctx.bitspersample >= 4 && ctx.bitspersample <= 32;
}

}  // namespace

// Also runs after an explicit close, which leaves decoder null and mem 0, so nothing is released
// twice.
FlacContext::~FlacContext() { FlacCloseFile(this); }

int FlacOpenFile(FlacContext* ctx) {
  if (ctx == nullptr) {
    svLog("FlacOpenFile null context pointer");
    return 1;
  }
  // The old pointer is overwritten unseen, so a context that is still open must be closed first.
  ctx->decoder = FLAC__stream_decoder_new();
  if (ctx->decoder == nullptr) {
    svLog("FlacOpenFile FLAC__file_decoder_new failed on '%s'", ctx->path);
    return 1;
  }
  // Nothing of an earlier song may stand in for this one's STREAMINFO.
  ctx->error = 0;
  ctx->eof = 0;
  ctx->totalsamples = 0;
  ctx->bitspersample = 0;
  ctx->channels = 0;
  ctx->samplerate = 0;
  ctx->duration = 0;
  ctx->first = 0;
  ctx->frames = 0;
  ctx->samples.clear();
  if (!FlacDecoderInit(*ctx)) {
    svLog("FlacOpenFile safe_decoder_init_ failed on '%s'", ctx->path);
    return 1;
  }
  return 0;
}

void FlacCloseFile(FlacContext* ctx) {
  if (ctx == nullptr) {
    svLog("FlacCloseFile null context pointer");
    return;
  }
  if (ctx->decoder != nullptr) {
    if (FLAC__stream_decoder_get_state(ctx->decoder) != FLAC__STREAM_DECODER_UNINITIALIZED)
      FLAC__stream_decoder_finish(ctx->decoder);
    FLAC__stream_decoder_delete(ctx->decoder);
  }
  ctx->decoder = nullptr;
  // The memory file goes after the decoder, whose callbacks read through this handle. For a song
  // from disk mem stays 0, as libFLAC closes the file itself.
  if (ctx->mem != 0) memfclose(ctx->mem);
  ctx->mem = 0;
  ctx->first = 0;
  ctx->frames = 0;
  ctx->samples.clear();
}

// Each round decodes at most one block, which may bring far more than want: asking for 512 can
// leave 4096 held. When eof gets set, fewer than want frames are held, so a caller that takes up
// to want frames at once gets the whole rest.
void FlacFill(FlacContext& ctx, size_t want) {
  while (ctx.frames < want) {
    // At the end of the stream process_single still reports success without adding frames, so this
    // loop would never finish without the test.
    if (FLAC__stream_decoder_get_state(ctx.decoder) == FLAC__STREAM_DECODER_END_OF_STREAM) {
      ctx.eof = 1;
      return;
    }
    if (!FLAC__stream_decoder_process_single(ctx.decoder)) {
      svLog("svPlayFlac FLAC__file_decoder_process_single failed samples=%d",
            static_cast<int>(ctx.frames));
      ctx.eof = 1;
      return;
    }
  }
}

void FlacDropFrames(FlacContext& ctx, size_t n) {
  // The cap keeps the unsigned subtraction below from wrapping. Dropping 512 of 4096 frames held
  // at index 0 leaves 3584 at index 512, with no sample moved.
  n = std::min(n, ctx.frames);
  ctx.frames -= n;
  // With nothing held the next frame goes to the front again.
  ctx.first = ctx.frames == 0 ? 0 : ctx.first + n;
}
