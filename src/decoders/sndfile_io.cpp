#include "decoders/sndfile_io.h"

#include <sys/stat.h>

#include <cstdint>

#include "decoders/memfile.h"

namespace {

// The virtual I/O callbacks: user data is the memory-file handle of the song.
int Handle(void* user) { return *static_cast<const int*>(user); }

sf_count_t VioLength(void* user) {
  struct stat st;
  return memfstat(Handle(user), &st) == 0 ? static_cast<sf_count_t>(st.st_size) : -1;
}

sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
  return memlseek(Handle(user), offset, whence);
}

sf_count_t VioRead(void* dst, sf_count_t count, void* user) {
  int64_t n = memread(Handle(user), dst, count);
  return n < 0 ? 0 : n;
}

sf_count_t VioTell(void* user) { return memftell(Handle(user)); }

// Songs are only read; libsndfile never calls write in read mode.
sf_count_t VioWrite(const void* /*src*/, sf_count_t /*count*/, void* /*user*/) { return 0; }

SF_VIRTUAL_IO g_memvio = {VioLength, VioSeek, VioRead, VioWrite, VioTell};

}  // namespace

int SndfileSong::Open(const char* path, int fromfile, std::span<const unsigned char> song) {
  Close();
  info_ = SF_INFO{};
  if (path == nullptr || *path == '\0') return 1;
  if (fromfile != 0) {
    sf_ = sf_open(path, SFM_READ, &info_);
    return sf_ != nullptr ? 0 : 1;
  }
  int h = memopen(path, song);
  if (h < 0) return 1;
  mem_ = h;
  sf_ = sf_open_virtual(&g_memvio, SFM_READ, &info_, &mem_);
  if (sf_ == nullptr) {
    Close();
    return 1;
  }
  return 0;
}

void SndfileSong::Close() {
  if (sf_ != nullptr) sf_close(sf_);
  sf_ = nullptr;
  if (mem_ > 0) memfclose(mem_);
  mem_ = 0;
}
