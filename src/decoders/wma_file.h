// WMA songs (versions 1 and 2 in ASF) read with FFmpeg: the input side shared by the
// play function and the information dump, from disk or from the song memory. FFmpeg
// reads through our own I/O context over the song file, so a path is never taken for
// a URL and a song in the song memory is read from memory.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>

#include "core/decode_session.h"
#include "decoders/song_file.h"

// One ASF input open for reading.
struct WmaInput {
  WmaInput() = default;
  ~WmaInput() { Close(); }
  WmaInput(const WmaInput&) = delete;
  WmaInput& operator=(const WmaInput&) = delete;
  // Closes the demuxer, the I/O context and the file.
  void Close();

  SongFile file;
  int64_t filesize = 0;            // bytes, 0 when unknown
  AVIOContext* avio = nullptr;     // our I/O context over file
  AVFormatContext* format = nullptr;
  int stream = -1;                 // the audio stream played (the best one)
};

// The decoder side: the opened decoder and its frame and packet.
struct WmaOutput {
  WmaOutput() = default;
  ~WmaOutput() { Close(); }
  WmaOutput(const WmaOutput&) = delete;
  WmaOutput& operator=(const WmaOutput&) = delete;
  void Close();

  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
};

// Routes FFmpeg's messages of warning level and above into the log as "svAvLog <text>",
// at most a few a song (see WmaLogNewSong); set once for the process. The messages are
// counted per thread: each song's are those of its session's thread.
void WmaRouteFfmpegLog();
// Starts the count of FFmpeg messages for a song on the calling thread; returns how many
// of the last song's were not logged.
int WmaLogNewSong();

// Opens song.path (from disk, or from its bytes song.memory: song.fromfile) with the ASF
// demuxer forced and reads the stream parameters; sets in.stream to the best audio
// stream and song.channels and song.samplerate from it.
// Only a WMA 1 or 2 stream is probed beyond its header.
// 0, or 1 after logging "svPlayWma av_open_input_file bad wma format '%s'" (not ASF),
// "svPlayWma av_open_input_file err=%d '%s'" or "svPlayWma '%s' could not find codec
// parameters" (also: no audio stream).
int opt_input_file(WmaInput& in, DecodeSession& song);
// Opens the decoder of the input's stream: WMA version 1 or 2 only. 0, or 1 after
// "svPlayWma av_encode_output_open unsupported codec (id=%d) for input stream #%d.%d"
// or "svPlayWma av_encode_output_open error while opening codec for input stream
// #%d.%d".
int av_encode_output_open(WmaInput& in, WmaOutput& out);

// The 16-bit interleaved samples of frame (planar or packed float, or 16-bit), mono or
// the first two channels; float is rounded to nearest and saturated. *channels is 1 or
// 2; false for another sample format.
bool WmaFrameTo16(const AVFrame& frame, int16_t* out, size_t capacity, size_t* count, int* channels);
