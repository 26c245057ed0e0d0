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

// A walk over the song's pages with libogg before vorbisfile opens it, the file left at
// its start again. vorbisfile's open loses memory when it fails on a header (of the
// first stream, or of a later link), so such songs are refused here first: the three
// Vorbis header packets of the first Vorbis stream are read and checked with libvorbis,
// and the rest of the pages are walked to the end for a later link (a new first page
// after the stream's own pages: a chained file, which is not played) and for granule
// positions that run backwards (a damaged stream that vorbisfile's seek cannot be
// trusted with).
class PageWalk {
 public:
  enum Result { kGood, kBadHeaders, kChained };

  PageWalk() {
    ogg_sync_init(&sync_);
    vorbis_info_init(&info_);
    vorbis_comment_init(&comment_);
  }
  ~PageWalk() {
    if (streaming_) ogg_stream_clear(&stream_);
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
    ogg_sync_clear(&sync_);
  }
  PageWalk(const PageWalk&) = delete;
  PageWalk& operator=(const PageWalk&) = delete;

  Result Run(void* source, const ov_callbacks& cb) {
    source_ = source;
    cb_ = cb;
    Result r = Walk();
    if (cb.seek_func != nullptr) cb.seek_func(source, 0, SEEK_SET);
    return r;
  }
  // Granule positions of the Vorbis stream never ran backwards.
  bool granulesinorder() const { return inorder_; }

 private:
  static constexpr long kReadBytes = 65536;

  // The next page; false at the end of the file.
  bool Next(ogg_page* page) {
    for (;;) {
      int r = ogg_sync_pageout(&sync_, page);
      if (r > 0) return true;
      if (r < 0) continue;  // bytes skipped up to the next page
      char* buf = ogg_sync_buffer(&sync_, kReadBytes);
      if (buf == nullptr) return false;
      size_t got = cb_.read_func(buf, 1, kReadBytes, source_);
      if (got == 0) return false;
      ogg_sync_wrote(&sync_, static_cast<long>(got));
    }
  }

  Result Walk() {
    ogg_page page;
    int headers = 0;
    // The first pages of the streams of the first link.
    while (headers == 0) {
      if (!Next(&page) || ogg_page_bos(&page) == 0) return kBadHeaders;
      if (!streaming_) {
        ogg_stream_init(&stream_, ogg_page_serialno(&page));
        ogg_packet packet;
        if (ogg_stream_pagein(&stream_, &page) == 0 && ogg_stream_packetout(&stream_, &packet) == 1 &&
            vorbis_synthesis_idheader(&packet) == 1) {
          if (vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0) {
            ogg_stream_clear(&stream_);
            return kBadHeaders;
          }
          streaming_ = true;
          headers = 1;
        } else {
          ogg_stream_clear(&stream_);
        }
      }
    }
    // The comment and setup headers, then the rest of the file.
    bool later = false;  // a page that is not a first page was met
    int64_t granule = -1;
    while (Next(&page)) {
      const bool bos = ogg_page_bos(&page) != 0;
      if (bos && later) return headers == 3 ? kChained : kBadHeaders;
      later = later || !bos;
      if (ogg_page_serialno(&page) != stream_.serialno) continue;
      if (headers < 3) {
        if (ogg_stream_pagein(&stream_, &page) != 0) return kBadHeaders;
        ogg_packet packet;
        while (headers < 3) {
          int p = ogg_stream_packetout(&stream_, &packet);
          if (p == 0) break;
          if (p < 0 || vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0) return kBadHeaders;
          ++headers;
        }
      }
      const int64_t g = ogg_page_granulepos(&page);
      if (g >= 0) {
        if (g < granule) inorder_ = false;
        granule = g;
      }
    }
    return headers == 3 ? kGood : kBadHeaders;
  }

  void* source_ = nullptr;
  ov_callbacks cb_{};
  ogg_sync_state sync_;
  ogg_stream_state stream_{};
  bool streaming_ = false;
  bool inorder_ = true;
  vorbis_info info_;
  vorbis_comment comment_;
};

}  // namespace

OggContext::~OggContext() { OggCloseFile(*this); }

int OggOpenFile(OggContext& ctx, DecodeSession& song) {
  OggCloseFile(ctx);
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
    ctx.mem = memfopen(song.path, song.memory);
    if (ctx.mem == 0) {
      svLog("OggOpenFile (memfopen) failed");
      return 1;
    }
    source = &ctx.mem;
    callbacks = kMemCallbacks;
  }
  ctx.vf = OggVorbis_File{};
  int opened = 0;
  PageWalk::Result walked = PageWalk::kBadHeaders;
  auto open = [&] {
    PageWalk walk;
    walked = walk.Run(source, callbacks);
    ctx.seekable = walk.granulesinorder();
    opened = walked == PageWalk::kGood ? ov_open_callbacks(source, &ctx.vf, nullptr, 0, callbacks)
                                       : OV_ENOTVORBIS;
  };
  if (int sig = svFenced(open); sig != 0) {
    svLog("OggOpenFile vorbisfile fault (signal %d) on '%s'", sig, song.path);
    OggAbandon(ctx, sig);
    return 1;
  }
  if (walked == PageWalk::kChained) {
    // Several logical streams one after the other: not played.
    if (ctx.stream != nullptr) fclose(ctx.stream);
    if (ctx.mem != 0) memfclose(ctx.mem);
    ctx.stream = nullptr;
    ctx.mem = 0;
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
