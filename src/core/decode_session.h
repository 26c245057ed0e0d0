// A decode session: everything one song's decode and output work on, handed to the
// decoder and to the output stage instead of living in process-wide records.
//
// The owner (the player's play thread, or a conversion) fills in the song, points the
// session at its output and its marks, and runs the format's play function on one
// thread with the session. Any number of sessions may run at once, each on its own
// thread; a session is used by one decode at a time and may be reused song after song
// (what is kept from song to song, such as the dither records, stays in it).
//
// Threads: the song fields are written by the owner before the decode starts and only
// read while it runs. The requests (stop, seek) are written by the owner's threads at
// any time and served by the decode at its next pass. What the decode reports
// (duration, position, rate, channels, level) is written by the decode's thread and may
// be read from any thread. Every field that two threads touch is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/paths_limits.h"

// Bits of DecodeSession::stop.
inline constexpr uint32_t kStopRequested = 1;   // the owner asks the song to stop
inline constexpr uint32_t kStopThreadEnded = 2; // the play function has returned
inline constexpr uint32_t kStopOutputDone = 4;  // the song's output is finished or failed
inline constexpr uint32_t kStopEngineDone = 8;  // the owner has completed the song's stop

// The A-B marks, positions in ms. The player keeps one set (player_state.h) that the
// GUI thread sets and the decode reads for Repeat; a session without marks has none.
struct AbMarks {
  std::atomic<int32_t> aon{0};   // start mark on
  std::atomic<int32_t> a{0};     // start mark
  std::atomic<int32_t> bon{0};   // end mark fixed by the user
  std::atomic<int32_t> b{100};   // end mark (the song's duration while the end mark is off)
  std::atomic<int32_t> loop{0};  // 1: at the end mark go back to the start mark (Repeat)
};

// The limiter level value that asks the MP3 play thread to reset its limiter.
inline constexpr double kLimiterResetLevel = 0.00123;

struct DecodeSession;

// Where a session's sound goes: the output stage of src/output (OutputStage), or a
// recorder of a test. The decoders reach it only through svOutputOpen, svOutputWrite
// and svOutputFlush (output/output.h), each from the session's own thread, in that
// order for a song.
class DecodeOutput {
 public:
  virtual ~DecodeOutput() = default;
  // Opens the output for the song s describes (its rate and channels). 1, or -1 on
  // failure (the caller logs its own line and ends the song).
  virtual int Open(DecodeSession& s) = 0;
  // Takes len bytes of 16-bit PCM (the buffer may be changed in place). 0, or non-zero
  // when the output failed.
  virtual int Write(DecodeSession& s, void* data, int len) = 0;
  // Pushes out what is still held. 0, or the stop word when a stop was requested.
  virtual int Flush(DecodeSession& s) = 0;
  // 1 while a block's hand-over is under way (printed by the decoders' failure line).
  // Any thread.
  virtual int HandingOver() const = 0;
};

// What a format keeps from one song to the next of the same session (its dither
// records): the format's own record, derived from this, made by the format when it
// first needs it.
struct FormatMemory {
  virtual ~FormatMemory() = default;
};
inline constexpr int kFormatMemorySlots = 9;  // one per play thread family (PlayKind)

struct DecodeSession {
  // ---- The song (owner, before the decode starts) ----
  int32_t type = 18;              // song type index (song_types.h)
  char path[kPathCapacity] = {};  // path of the song as its list names it
  int32_t fromfile = 0;           // 1: read the file from disk; 0: from memory below
  // fromfile 0: the song file's bytes, loaded by the owner; they stay in place and
  // unchanged until the decode has ended.
  std::span<const unsigned char> memory;
  int32_t swapbytes = 0;      // 0: little-endian samples (every decoder sets 0)
  int32_t ininterleaved = 1;  // 1: interleaved input (every decoder sets 1)
  // The song's gain factor (ReplayGain), applied by the output stage to the decoded
  // samples before everything else; 1.0 leaves them exactly as decoded. The owner may
  // leave it to the session's own thread, which then sets it before the decode starts
  // (the player's play thread, from the song's tags).
  double gain = 1.0;

  // ---- Requests (any thread of the owner; served by the decode) ----
  std::atomic<uint32_t> stop{0};  // kStop* bits; set by both sides, cleared (to 0) by the
                                  // owner only, before the next decode starts
  // The pending seek in the unit the format's request function chose (ms for most,
  // a sample number for Ogg Vorbis); -1 for none. The request function stores into a
  // free slot only (compare-exchange), but for MP3, whose newer request replaces a
  // pending one; the decode frees it after the seek.
  std::atomic<int64_t> seek{-1};
  // 1 while the decode has the song open and serves seek requests, else 0.
  std::atomic<int32_t> seekable{0};

  // ---- What the decode reports (decode thread; read by any thread) ----
  std::atomic<int32_t> duration{0};    // song length in ms; 0 until known
  std::atomic<int32_t> position{0};    // current position in ms
  std::atomic<double> level{1.0};      // MP3 limiter gain 0..1; the owner's reset request
                                       // 0.00123 and 1.0 at song start
  std::atomic<int32_t> samplerate{0};  // Hz of the decoded PCM; the output opens at it
  std::atomic<int32_t> channels{2};    // 1 mono, otherwise two interleaved channels
  std::atomic<int32_t> filesize{0};    // the song file's size in bytes (MP3 decoder)

  // ---- Where the sound goes, and the rules it plays by (owner) ----
  DecodeOutput* output = nullptr;  // this session's output; never shared
  AbMarks* marks = nullptr;       // the Repeat marks, nullptr: no marks, no Repeat

  // ---- Kept from song to song (decode thread) ----
  std::unique_ptr<FormatMemory> kept[kFormatMemorySlots];  // indexed by PlayKind
};
