/*
 * Opens a song in stages that build on each other: its bytes, the "ftyp" check, the libfaad2
 * handle, the box structure, the AAC track, then the decoder's start on that track's
 * configuration. The context owns the result of each stage, so a failure after the file is open
 * goes through Refuse, which undoes whatever exists so far. The duration and the edit window are
 * worked out last, from the chosen track.
 */
#include "decoders/mp4_file.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "decoders/aac_frames.h"
#include "platform/log.h"

namespace {

size_t IoRead(void* user, void* dst, size_t n) { return static_cast<SongFile*>(user)->Read(dst, n); }
bool IoSeek(void* user, int64_t pos) { return static_cast<SongFile*>(user)->Seek(pos); }

// The track's configuration parsed, or false.
bool ParseConfig(const Mp4Track& t, mp4AudioSpecificConfig* asc) {
  // A track without a configuration fails here, which is how GetAACTrack passes over it.
  if (t.config.empty()) return false;
  std::vector<unsigned char> copy(t.config);  // libfaad2 takes a writable pointer
  *asc = mp4AudioSpecificConfig{};
  return NeAACDecAudioSpecificConfig(copy.data(), static_cast<unsigned long>(copy.size()), asc) >= 0;
}

int Refuse(Mp4Context* ctx) {
  Mp4CloseFile(ctx);
  return 1;
}

}  // namespace

Mp4Context::~Mp4Context() { Mp4CloseFile(this); }

int Mp4TrackChannels(const Mp4Track& t) {
  const int channels = AacAudioSpecificConfigChannels(t.config.data(), t.config.size());
  return channels > 0 ? channels : t.channels;
}

// Goes by the configuration alone; the track's handler type is not consulted.
int GetAACTrack(const Mp4Reader& reader) {
  for (int i = 0; i < reader.TrackCount(); ++i) {
    mp4AudioSpecificConfig asc;
    if (ParseConfig(reader.Track(i), &asc)) return i;
  }
  return -1;
}

int Mp4OpenFile(Mp4Context* ctx) {
  if (ctx == nullptr || ctx->song == nullptr) {
    svLog("Mp4OpenFile null context pointer");
    return 1;
  }
  DecodeSession& song = *ctx->song;
  ctx->initial = 1;
  ctx->useaaclength = 0;
  ctx->sampleid = 0;
  switch (ctx->file.Open(song.path, song.fromfile, song.memory)) {
    case SongFile::kOpened: break;
    case SongFile::kDiskFailed:
      svLog("Mp4OpenFile svfopen failed on '%s'", song.path);
      return 1;
    case SongFile::kMemoryFailed:
      svLog("Mp4OpenFile memfopen failed on '%s'", song.path);
      return 1;
  }
  unsigned char head[8] = {};
  size_t got = ctx->file.Read(head, sizeof head);
  ctx->file.Seek(0);
  // A box starts with a 4-byte size followed by its type, so the type is at byte 4.
  if (got < sizeof head || std::memcmp(head + 4, "ftyp", 4) != 0) {
    svLog("Mp4OpenFile not an MP4 file '%s'", song.path);
    return Refuse(ctx);
  }
  // The reader keeps a copy of these callbacks for ReadSample, so ctx->file must stay in place and
  // open while samples are read.
  ctx->callbacks = Mp4Io{&ctx->file, IoRead, IoSeek, ctx->file.Size()};
  ctx->decoder = NeAACDecOpen();
  if (ctx->decoder == nullptr || !AacConfigureDecoder(ctx->decoder, false)) {
    svLog("Mp4OpenFile error initializing aac decoder library.");
    return Refuse(ctx);
  }
  if (ctx->reader.Open(ctx->callbacks) != 0) {
    svLog("Mp4OpenFile error opening file '%s'", song.path);
    return Refuse(ctx);
  }
  ctx->track = GetAACTrack(ctx->reader);
  if (ctx->track < 0) {
    svLog("Mp4OpenFile unable to find correct AAC sound track in MP4 file '%s'", song.path);
    return Refuse(ctx);
  }
  const Mp4Track& t = ctx->reader.Track(ctx->track);
  // The reader can accept a track whose size and chunk tables share no samples; it is stopped
  // here.
  if (t.samples == 0) {
    svLog("Mp4OpenFile no samples in the AAC track of '%s'", song.path);
    return Refuse(ctx);
  }
  std::vector<unsigned char> config(t.config);
  unsigned char channels = 0;
  // The upper bound lets the player store the rate as an int32_t.
  if (NeAACDecInit2(ctx->decoder, config.data(), static_cast<unsigned long>(config.size()),
                    &ctx->decrate, &channels) < 0 ||
      ctx->decrate == 0 || ctx->decrate > INT32_MAX) {
    svLog("Mp4OpenFile error initializing aac decoder library.");
    return Refuse(ctx);
  }
  ctx->timescale = t.timescale;
  mp4AudioSpecificConfig asc;
  // The result needs no check: GetAACTrack chose this track because the same parse succeeded.
  ParseConfig(t, &asc);
  ctx->sbr = asc.sbr_present_flag == 1 ? 1 : 0;
  ctx->samplingfrequency = asc.samplingFrequency;
  ctx->numsamples = t.samples;
  ctx->windowstart = t.editstart;
  // The comparison with UINT64_MAX keeps the sum from wrapping. Start 2112 and length 441000 give
  // an end of 443112; a length of 0 leaves the end open.
  ctx->windowend = t.editstart >= 0 && t.editlength != 0 && t.editlength <= UINT64_MAX - static_cast<uint64_t>(t.editstart)
                       ? static_cast<uint64_t>(t.editstart) + t.editlength
                       : UINT64_MAX;
  // Each frame counted as 1023 samples (2047 with SBR), as the length has always been
  // shown; 64-bit all the way, and no length without a rate.
  const double perframe = ctx->sbr != 0 ? 2047.0 : 1023.0;
  // 1000 samples at 44100 Hz without SBR give 1000 * 1023 / 44100 * 1000, cut to 23197 ms.
  double ms = ctx->samplingfrequency != 0
                  ? std::trunc(static_cast<double>(ctx->numsamples) * perframe /
                               static_cast<double>(ctx->samplingfrequency) * 1000.0)
                  : 0.0;
  // Capped before the cast, as converting an out-of-range double is undefined.
  song.duration = ms >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
  song.position = 0;
  ctx->sampleid = 0;
  ctx->frameinfo = NeAACDecFrameInfo{};
  return 0;
}

// Also runs from the destructor after an explicit close or a refused open, so the decoder handle
// is cleared to prevent a second NeAACDecClose.
void Mp4CloseFile(Mp4Context* ctx) {
  if (ctx == nullptr) {
    svLog("Mp4CloseFile null context pointer");
    return;
  }
  if (ctx->decoder != nullptr) NeAACDecClose(ctx->decoder);
  ctx->decoder = nullptr;
  ctx->reader = Mp4Reader{};
  ctx->file.Close();
  ctx->track = -1;
}
