// MP4/M4A songs with an AAC track: the open step shared by the play function and the
// information dump, on our MP4 reader and libfaad2, from disk or from the song memory.
#pragma once

#include <neaacdec.h>

#include <cstdint>
#include <vector>

#include "decoders/mp4_reader.h"
#include "decoders/aac_frames.h"
#include "decoders/song_file.h"
#include "core/decode_session.h"

// One MP4 song open for decoding.
struct Mp4Context {
  Mp4Context() = default;
  ~Mp4Context();
  Mp4Context(const Mp4Context&) = delete;
  Mp4Context& operator=(const Mp4Context&) = delete;

  NeAACDecHandle decoder = nullptr;
  SongFile file;                 // the open song, disk or memory
  Mp4Io callbacks;               // the reader's way to file
  Mp4Reader reader;
  int track = -1;                // the AAC track played
  uint64_t numsamples = 0;       // samples (access units) of the track
  uint32_t timescale = 0;        // the track's time units per second
  unsigned long decrate = 0;     // rate the decoder reported at its start
  int sbr = 0;                   // 1 when the AudioSpecificConfig announces SBR
  unsigned long samplingfrequency = 0;  // of the AudioSpecificConfig
  int initial = 1;               // 1 until the first sample with output
  int useaaclength = 0;          // 1 once the container's durations proved wrong
  // The part of the track's time that sounds, from its edit list, in the track's time
  // units: from windowstart (the priming before it, less the first frame the decoder
  // gives no sound for, is dropped; -1 without an edit) up to windowend (UINT64_MAX: to
  // the end of the samples).
  int64_t windowstart = -1;
  uint64_t windowend = UINT64_MAX;
  uint64_t sampleid = 0;         // the next sample to decode
  NeAACDecFrameInfo frameinfo{}; // of the last decoded sample
  unsigned char frameinfospill[kAacFrameInfoSpill] = {};  // libfaad2's overflow of frameinfo
  DecodeSession* song = nullptr; // the session opened for (a dump's own record)
};

// The channels of track t's stream: those of its AudioSpecificConfig, or those of its
// sample entry when the configuration names none (an MP4 writer may put 2 there for any
// stream).
int Mp4TrackChannels(const Mp4Track& t);

// The first track whose decoder configuration parses as an AudioSpecificConfig, or -1.
int GetAACTrack(const Mp4Reader& reader);

// Opens ctx->song->path (from disk, or from its bytes ctx->song->memory), reads its structure, picks the AAC track and starts the decoder
// on its configuration; sets the song's duration (numsamples frames of 1023 samples, or
// 2047 with SBR, at the configuration's rate) and position 0. 0, or 1 after logging
// "Mp4OpenFile null context pointer", "Mp4OpenFile svfopen failed on '%s'",
// "Mp4OpenFile memfopen failed on '%s'", "Mp4OpenFile not an MP4 file '%s'",
// "Mp4OpenFile error opening file '%s'" (after the reader's own line), "Mp4OpenFile
// unable to find correct AAC sound track in MP4 file '%s'", "Mp4OpenFile no samples in
// the AAC track of '%s'" or "Mp4OpenFile error initializing aac decoder library.";
// everything opened is closed again on a failure.
int Mp4OpenFile(Mp4Context* ctx);
// Closes the decoder, the reader and the file; "Mp4CloseFile null context pointer" for a
// null ctx. Harmless on a context already closed.
void Mp4CloseFile(Mp4Context* ctx);
