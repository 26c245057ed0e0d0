// Our reader of MP4 files (ISO base media: .m4a, .mp4) for the AAC tracks in them:
// the tracks with their type, time scale and sound sample entry (channels, rate, the
// esds object type, bit rates and decoder-specific info), the sample tables (stts,
// stsz, stsc, stco/co64), the first edit of each track's edit list (edts/elst) and the
// iTunes-style tags of moov/udta/meta/ilst. A fragmented file (moov/mvex) adds the
// samples of its movie fragments (moof/traf: tfhd, trun, with the trex defaults) to the
// same tables, each track run as one chunk.
//
// The file is untrusted input. Every box size, count and offset is checked against the
// box around it and against the file before it is used; a file that breaks the rules is
// refused by Open with one log line "Mp4Reader <reason> at <offset>", never read out of
// bounds. Sample tables that disagree with each other are cut to what they agree on.
// The reader reads through the Mp4Io callbacks only (disk or song memory alike): the
// whole moov box once (and each moof box once), then each sample by its offset and size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The reader's way to the file.
struct Mp4Io {
  void* user = nullptr;
  // Reads up to n bytes at the position into dst; the count.
  size_t (*read)(void* user, void* dst, size_t n) = nullptr;
  // Moves to pos bytes from the start; true on success.
  bool (*seek)(void* user, int64_t pos) = nullptr;
  int64_t size = 0;  // the file's length in bytes
};

enum class Mp4TrackType { kUnknown = 0, kAudio = 1, kVideo = 2, kSystem = 3 };

// One run of the time-to-sample table: count samples of delta time units each.
struct Mp4TimeRun {
  uint32_t count = 0;
  uint32_t delta = 0;
  uint64_t first = 0;  // number of the run's first sample
  uint64_t time = 0;   // time of the run's first sample, in the track's units
};

// One run of the sample-to-chunk table: chunks from firstchunk (0-based) on, perchunk
// samples each, the first of them sample first.
struct Mp4ChunkRun {
  uint64_t firstchunk = 0;
  uint64_t chunks = 0;
  uint32_t perchunk = 0;
  uint64_t first = 0;
};

struct Mp4Track {
  Mp4TrackType type = Mp4TrackType::kUnknown;
  uint32_t id = 0;              // tkhd track id
  uint32_t timescale = 0;       // mdhd: time units per second
  uint64_t mediaduration = 0;   // mdhd, in time units
  // The first sample entry when it is a sound entry ("mp4a").
  uint32_t entry = 0;           // its four-character code, 0 for none
  int channels = 0;
  int samplerate = 0;           // Hz, the integer part
  int objecttype = 0;           // esds object type indication, 0 without an esds
  uint32_t maxbitrate = 0;      // esds, bit/s
  uint32_t avgbitrate = 0;
  std::vector<unsigned char> config;  // esds decoder-specific info (AudioSpecificConfig)
  // Sample tables.
  uint64_t samples = 0;               // samples the tables agree on
  uint32_t uniformsize = 0;           // stsz: every sample's size, 0 when sizes are listed
  std::vector<uint32_t> sizes;        // stsz sizes when listed
  std::vector<Mp4TimeRun> times;      // stts
  std::vector<Mp4ChunkRun> chunkruns; // stsc
  std::vector<uint64_t> chunkoffsets; // stco / co64
  // The first edit that shows media (elst media_time >= 0): where the track's sound
  // starts (an encoder's priming samples come before it) and, when the edit gives one,
  // how long it lasts, both in the track's units; editstart -1 without such an edit.
  int64_t editstart = -1;
  uint64_t editlength = 0;            // 0: to the end of the samples
};

// One tag item: its name ("title", "artist", ..., or the item's own name) and value.
struct Mp4Tag {
  std::string name;
  std::string value;
};

class Mp4Reader {
 public:
  // Reads the file's structure. 0, or 1 after the log line.
  int Open(const Mp4Io& io);
  int TrackCount() const { return static_cast<int>(tracks_.size()); }
  // Track i (0 <= i < TrackCount()).
  const Mp4Track& Track(int i) const { return tracks_[static_cast<size_t>(i)]; }
  // The duration of sample s of track t in the track's time units; -1 when there is no
  // such sample or the time table does not reach it.
  int64_t SampleDuration(int t, uint64_t s) const;
  // The time at which sample s of track t starts, in the track's time units; -1 when
  // the time table does not reach it.
  int64_t SampleTime(int t, uint64_t s) const;
  // Reads sample s of track t into out. 0, or 1 when the sample does not exist or does
  // not lie inside the file, 2 when reading it failed.
  int ReadSample(int t, uint64_t s, std::vector<unsigned char>& out);
  const std::vector<Mp4Tag>& Tags() const { return tags_; }

 private:
  Mp4Io io_;
  std::vector<Mp4Track> tracks_;
  std::vector<Mp4Tag> tags_;
  // The last sample read, for the next one in the same chunk.
  int lasttrack_ = -1;
  uint64_t lastsample_ = 0;
  uint64_t lastoffset_ = 0;
  uint64_t lastchunk_ = 0;
};
