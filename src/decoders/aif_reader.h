// WAV and AIFF songs read with libsndfile: the open step shared by the play function
// and the information dumps, and the reading of 16-bit chunks.
//
// Accepted: WAV ("RIFF" ... "WAVE", also WAVE_FORMAT_EXTENSIBLE) with unsigned 8-bit or
// signed 16-, 24- or 32-bit integer PCM, and AIFF/AIFC with signed or unsigned 8-bit or
// 16-, 24- or 32-bit integer PCM in either byte order. Samples come out as 16-bit:
// wider ones keep their top 16 bits, 8-bit ones are shifted up by 8 (unsigned ones
// re-centred first). Of a song with more than two channels the first two are played.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/decode_session.h"
#include "decoders/sndfile_io.h"

inline constexpr int kAifChunkFrames = 6912;  // frames per chunk: one output block

// One open WAV or AIFF song.
struct AifReader {
  SndfileSong song;            // the libsndfile reader over the song's file
  int64_t frames = 0;          // sample frames of the song
  int32_t filechannels = 0;    // channels in the file
  std::vector<int16_t> chunk;  // kAifChunkFrames frames of all the file's channels
};

// Opens rec.path from disk or from its bytes rec.memory (rec.fromfile) and sets rec's
// samplerate, channels (1 mono, else 2), duration (frames * 1000 / rate) and position 0.
// 0, or 1 after "AifOpenFile sf_open failed on '%s'" (unreadable, not WAV/AIFF, not
// integer PCM), preceded by "AifOpenFile pcm_init format not implemented" for an integer
// PCM form of a WAV file outside the accepted ones (signed 8-bit, big-endian).
int AifOpenFile(DecodeSession& rec, AifReader& reader);
// Closes the song if open.
void AifCloseFile(AifReader& reader);
// Reads the next chunk of at most kAifChunkFrames frames: interleaved 16-bit samples of
// one channel (mono songs) or two. Empty at the end of the data.
std::span<int16_t> AifReadChunk(AifReader& reader);
// The frame the next read starts at.
int64_t AifCurrentFrame(const AifReader& reader);
// Moves to frame (counted from the start); a frame beyond the data is refused and the
// position stays. 0, or 1 when refused.
int AifSeekFrame(AifReader& reader, int64_t frame);
