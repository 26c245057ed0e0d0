/*
 * Reads a song through one set of calls, from a stdio stream or a memory file. Open sets at most
 * one of stream_ and mem_, and the other methods go by whichever is set; with neither, reads give
 * 0 and seeks fail.
 */
#include "decoders/song_file.h"

#include "decoders/memfile.h"
#include "platform/file_utils.h"

SongFile::OpenResult SongFile::Open(const char* path, int fromfile, std::span<const unsigned char> song) {
  Close();
  if (fromfile != 0) {
    stream_ = path != nullptr ? svfopen(path, "rb") : nullptr;
    return stream_ != nullptr ? kOpened : kDiskFailed;
  }
  // Handle 0 stands for no memory file, here and in the tests below.
  mem_ = path != nullptr ? memfopen(path, song) : 0;
  return mem_ != 0 ? kOpened : kMemoryFailed;
}

size_t SongFile::Read(void* dst, size_t n) {
  if (n == 0) return 0;
  if (stream_ != nullptr) return fread(dst, 1, n, stream_);
  if (mem_ != 0) return memfread(dst, 1, n, mem_);
  return 0;
}

bool SongFile::Seek(int64_t pos) {
  if (pos < 0) return false;
  if (stream_ != nullptr) return fseeko(stream_, static_cast<off_t>(pos), SEEK_SET) == 0;
  if (mem_ != 0) return memfseek(mem_, pos, SEEK_SET) == 0;
  return false;
}

int64_t SongFile::Tell() {
  if (stream_ != nullptr) return ftello(stream_);
  if (mem_ != 0) return memftell(mem_);
  return -1;
}

int64_t SongFile::Size() {
  // Measured by seeking to the end and back, so the read position is kept. A closed file gives 0.
  int64_t at = Tell();
  if (at < 0) return 0;
  int64_t size = 0;
  if (stream_ != nullptr) {
    if (fseeko(stream_, 0, SEEK_END) != 0) return 0;
    size = ftello(stream_);
    fseeko(stream_, static_cast<off_t>(at), SEEK_SET);
  } else {
    memfseek(mem_, 0, SEEK_END);
    size = memftell(mem_);
    memfseek(mem_, at, SEEK_SET);
  }
  return size < 0 ? 0 : size;
}

void SongFile::Close() {
  if (stream_ != nullptr) fclose(stream_);
  if (mem_ != 0) memfclose(mem_);
  // Resetting both makes a second Close harmless; Open relies on this by closing first.
  stream_ = nullptr;
  mem_ = 0;
}
