// Fuzz target: our MP4 reader over the input as a song in the song memory: the boxes,
// the tracks and their sample tables (from moov and from movie fragments), the AAC track's choice, and every sample read by
// its offset and size (up to a few thousand).
#include <cstdio>
#include <vector>

#include "decoders/mp4_file.h"
#include "decoders/mp4_reader.h"
#include "decoders/song_file.h"
#include "core/player_state.h"
#include "fuzz/fuzz_env.h"

namespace {

size_t Read(void* user, void* dst, size_t n) { return static_cast<SongFile*>(user)->Read(dst, n); }
bool Seek(void* user, int64_t pos) { return static_cast<SongFile*>(user)->Seek(pos); }

constexpr uint64_t kMaxSamplesRead = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzHome::Get();
  svLogClear();
  const FuzzLoadedSong loaded("fuzz.m4a", data, size);
  SongFile file;
  if (file.Open("fuzz.m4a", 0, LoadedSongBytes("fuzz.m4a")) == SongFile::kOpened) {
    Mp4Io io{&file, Read, Seek, file.Size()};
    Mp4Reader reader;
    if (reader.Open(io) == 0) {
      GetAACTrack(reader);
      std::vector<unsigned char> sample;
      uint64_t total = 0;
      for (int t = 0; t < reader.TrackCount(); ++t) {
        const Mp4Track& track = reader.Track(t);
        for (uint64_t s = 0; s <= track.samples && total < kMaxSamplesRead; ++s, ++total) {
          reader.SampleDuration(t, s);
          reader.SampleTime(t, s);
          reader.ReadSample(t, s, sample);
        }
        // Backwards, as a seek reads.
        if (track.samples > 0) reader.ReadSample(t, track.samples / 2, sample);
      }
      for (const Mp4Tag& tag : reader.Tags()) total += tag.name.size() + tag.value.size();
    }
  }
  return 0;
}
