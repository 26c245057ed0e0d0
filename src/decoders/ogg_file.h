// Ogg Vorbis songs read with vorbisfile: the open step shared by the play function and
// the information dump, from disk or from the song memory.
//
// Accepted: a file of one logical Vorbis stream with one or two channels. A chained
// file (several logical streams) and a stream of three or more channels are refused.
#pragma once

// vorbisfile's static callback records are not used: the callbacks are our own.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>

#include "core/decode_session.h"

// One Ogg Vorbis song open for reading. The context is vorbisfile's data source while
// the song is open, so it never moves.
struct OggContext {
  OggContext() = default;
  ~OggContext();
  OggContext(const OggContext&) = delete;
  OggContext& operator=(const OggContext&) = delete;

  FILE* stream = nullptr;      // disk: the stdio stream vorbisfile reads
  int mem = 0;                 // memory: the memory-file handle vorbisfile reads
  bool open = false;           // vf holds an open song (and owns stream or mem)
  OggVorbis_File vf{};         // vorbisfile's handle
  int stereo = 0;              // 1: two channels, 0: one
  int64_t totalsamples = 0;    // PCM samples per channel of the whole file
  bool seekable = true;        // the stream's granule positions run forwards: seeks allowed
};

// Opens song.path from disk (song.fromfile non-zero) or from its bytes song.memory and sets
// ctx.stereo and totalsamples, song.samplerate and song.duration (whole seconds of the
// stream's length, in ms). A song still open in ctx is closed first. 0, or 1 after
// logging "OggOpenFile (svfopen) failed on '%s'", "OggOpenFile (memfopen) failed",
// "OggOpenFile input does not appear to be an Ogg bitstream.", "OggOpenFile unable
// to get ogg info.", "OggOpenFile bad block sizes %ld and %ld on '%s'" or "OggOpenFile
// vorbisfile fault (signal %d) on '%s'" (vorbisfile is fenced: library_fence.h); a
// chained file or more than two channels fail with no line. Everything vorbisfile
// allocated is released on every refusal.
int OggOpenFile(OggContext& ctx, DecodeSession& song);
// Clears vorbisfile's handle, which closes the file; nothing when nothing is open.
void OggCloseFile(OggContext& ctx);
// Gives up the song after vorbisfile raised signal sig (library_fence.h): after a
// division fault the handle is cleared as usual, after any other fault the file is
// closed and vorbisfile's memory left alone. The context is empty again.
void OggAbandon(OggContext& ctx, int sig);
