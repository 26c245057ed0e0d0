// A song opened for reading with the stdio-style calls: fopen/fread/fseek on disk, or
// memfopen/memfread/memfseek on its bytes in the song memory, chosen by fromfile. The AAC player,
// the MP4 reader and the WMA demuxer's reader read through it, so a song in the song
// memory plays the same way as one on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

class SongFile {
 public:
  SongFile() = default;
  ~SongFile() { Close(); }
  SongFile(const SongFile&) = delete;
  SongFile& operator=(const SongFile&) = delete;

  // How an open went.
  enum OpenResult { kOpened = 0, kDiskFailed = 1, kMemoryFailed = 2 };
  // Opens path from disk (fromfile non-zero, svfopen "rb") or from its bytes song in
  // the song memory (memfopen, which logs its own lines when the song is not loaded). A
  // file still open is closed first. The caller logs the failure in its own words.
  OpenResult Open(const char* path, int fromfile, std::span<const unsigned char> song);
  // Reads up to n bytes at the position; the count (0 at the end or on an error).
  size_t Read(void* dst, size_t n);
  // Moves to pos bytes from the start (clamped to the song in memory). False on failure.
  bool Seek(int64_t pos);
  // The position, or -1.
  int64_t Tell();
  // The length in bytes, the position left where it was; 0 when it cannot be told.
  int64_t Size();
  void Close();
  bool IsOpen() const { return stream_ != nullptr || mem_ != 0; }

 private:
  FILE* stream_ = nullptr;  // disk
  int mem_ = 0;             // memory-file handle 1..7
};
