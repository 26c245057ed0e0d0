// libsndfile's side of the memory-file layer: opens a song with libsndfile from disk,
// or from its bytes in the song memory through libsndfile's virtual I/O over a memory
// file.
#pragma once

#include <sndfile.h>

#include <span>

// One song open for reading with libsndfile; closed when the object goes. The object
// is libsndfile's user data while the song is open, so it never moves.
class SndfileSong {
 public:
  SndfileSong() = default;
  ~SndfileSong() { Close(); }
  SndfileSong(const SndfileSong&) = delete;
  SndfileSong& operator=(const SndfileSong&) = delete;

  // Opens path from disk (fromfile non-zero, sf_open) or from its bytes song in the song
  // memory (sf_open_virtual on a memory file). 0, or 1 when the song cannot be opened or
  // libsndfile does not read it; the caller logs that. A song still open is closed first.
  int Open(const char* path, int fromfile, std::span<const unsigned char> song);
  // Closes the reader and its memory file, if open.
  void Close();

  SNDFILE* get() const { return sf_; }
  const SF_INFO& info() const { return info_; }

 private:
  SNDFILE* sf_ = nullptr;  // the open reader, or nullptr
  SF_INFO info_{};         // what libsndfile reported at open
  int mem_ = 0;            // the memory file under the reader; 0 when read from disk
};
