#include "decoders/ogg_file.h"

#include <cmath>
#include <csignal>
#include <climits>

#include "decoders/library_fence.h"
#include "decoders/memfile.h"
#include "platform/file_utils.h"
#include "platform/log.h"

namespace {

// vorbisfile's callbacks over a memory file: the data source is the memory-file handle
// of the context (a pointer to OggContext::mem); each forwards to the stdio-style call.
int Handle(void* source) { return source == nullptr ? 0 : *static_cast<const int*>(source); }

size_t MemRead(void* dst, size_t size, size_t count, void* source) {
  return memfread(dst, size, count, Handle(source));
}

int MemSeek(void* source, ogg_int64_t offset, int whence) {
  if (source == nullptr) return -1;
  return memfseek(Handle(source), offset, whence);
}

int MemClose(void* source) {
  if (source == nullptr) return -1;
  int* h = static_cast<int*>(source);
  int r = memfclose(*h);
  *h = 0;
  return r;
}

long MemTell(void* source) { return static_cast<long>(memftell(Handle(source))); }

const ov_callbacks kMemCallbacks = {MemRead, MemSeek, MemClose, MemTell};

// The disk callbacks: the data source is the stdio stream.
size_t DiskRead(void* dst, size_t size, size_t count, void* source) {
  return fread(dst, size, count, static_cast<FILE*>(source));
}

int DiskSeek(void* source, ogg_int64_t offset, int whence) {
  if (source == nullptr) return -1;
  return fseeko(static_cast<FILE*>(source), static_cast<off_t>(offset), whence);
}

int DiskClose(void* source) { return fclose(static_cast<FILE*>(source)); }

long DiskTell(void* source) { return static_cast<long>(ftello(static_cast<FILE*>(source))); }

const ov_callbacks kDiskCallbacks = {DiskRead, DiskSeek, DiskClose, DiskTell};

}  // namespace

OggContext::~OggContext() { OggCloseFile(*this); }

int OggOpenFile(OggContext& ctx, PlayerState& song) {
  OggCloseFile(ctx);
  ctx.song = &song;
  void* source = nullptr;
  ov_callbacks callbacks;
  if (song.fromfile != 0) {
    ctx.stream = svfopen(song.path, "rb");
    if (ctx.stream == nullptr) {
      svLog("OggOpenFile (svfopen) failed on '%s'", song.path);
      return 1;
    }
    source = ctx.stream;
    callbacks = kDiskCallbacks;
  } else {
    ctx.mem = memfopen(song.path, "rb");
    if (ctx.mem == 0) {
      svLog("OggOpenFile (memfopen) failed");
      return 1;
    }
    source = &ctx.mem;
    callbacks = kMemCallbacks;
  }
  ctx.vf = OggVorbis_File{};
  int opened = 0;
  auto open = [&] { opened = ov_open_callbacks(source, &ctx.vf, nullptr, 0, callbacks); };
  if (int sig = svFenced(open); sig != 0) {
    svLog("OggOpenFile vorbisfile fault (signal %d) on '%s'", sig, song.path);
    OggAbandon(ctx, sig);
    return 1;
  }
  if (opened < 0) {
    // A failed open leaves the file to its opener, and what vorbisfile allocated on the
    // way to ov_clear (without the data source, so the file is not closed twice).
    svLog("OggOpenFile input does not appear to be an Ogg bitstream.");
    ctx.vf.datasource = nullptr;
    ov_clear(&ctx.vf);
    if (ctx.stream != nullptr) fclose(ctx.stream);
    if (ctx.mem != 0) memfclose(ctx.mem);
    ctx.stream = nullptr;
    ctx.mem = 0;
    return 1;
  }
  // From here on vorbisfile owns the file: clearing its handle closes it.
  ctx.open = true;
  if (ov_streams(&ctx.vf) > 1) {
    OggCloseFile(ctx);
    return 1;
  }
  vorbis_info* info = ov_info(&ctx.vf, -1);
  if (info == nullptr) {
    svLog("OggOpenFile unable to get ogg info.");
    OggCloseFile(ctx);
    return 1;
  }
  if (info->channels >= 3 || info->channels < 1 || info->rate <= 0 || info->rate > INT32_MAX) {
    OggCloseFile(ctx);
    return 1;
  }
  // What the setup header says about the transform, as far as the library shows it:
  // both block sizes powers of two from 64 to 8192, the short one not the longer.
  long shortblock = vorbis_info_blocksize(info, 0);
  long longblock = vorbis_info_blocksize(info, 1);
  auto pow2 = [](long n) { return n >= 64 && n <= 8192 && (n & (n - 1)) == 0; };
  if (!pow2(shortblock) || !pow2(longblock) || shortblock > longblock) {
    svLog("OggOpenFile bad block sizes %ld and %ld on '%s'", shortblock, longblock, song.path);
    OggCloseFile(ctx);
    return 1;
  }
  ogg_int64_t total = ov_pcm_total(&ctx.vf, -1);
  double seconds = ov_time_total(&ctx.vf, -1);
  ctx.totalsamples = total < 0 ? 0 : total;
  ctx.stereo = info->channels == 2 ? 1 : 0;
  song.samplerate = static_cast<int32_t>(info->rate);
  // Whole seconds of the length only.
  double whole = seconds > 0 ? std::floor(seconds) : 0.0;
  song.duration = whole >= INT32_MAX / 1000 ? INT32_MAX / 1000 * 1000
                                            : static_cast<int32_t>(whole) * 1000;
  return 0;
}

void OggAbandon(OggContext& ctx, int sig) {
  // A division fault stops the library before it writes anything, so its handle is
  // cleared as usual (fenced as well). After any other fault, or a fault while
  // clearing, its state is unknown: its memory is given up and the file closed here.
  if (sig == SIGFPE && ctx.open) {
    auto clear = [&] { OggCloseFile(ctx); };
    if (svFenced(clear) == 0) return;
  }
  if (ctx.stream != nullptr) fclose(ctx.stream);
  if (ctx.mem != 0) memfclose(ctx.mem);
  ctx.vf = OggVorbis_File{};
  ctx.open = false;
  ctx.stream = nullptr;
  ctx.mem = 0;
  ctx.stereo = 0;
  ctx.totalsamples = 0;
}

void OggCloseFile(OggContext& ctx) {
  if (ctx.open) ov_clear(&ctx.vf);
  ctx.open = false;
  ctx.stream = nullptr;
  ctx.mem = 0;
  ctx.stereo = 0;
  ctx.totalsamples = 0;
}
