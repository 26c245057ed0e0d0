// The contract every play function follows, and the common decode loop that runs it.
//
// A play function takes the decode session (core/decode_session.h) and returns nothing;
// it runs as the body of the session's thread and works on that session only: any
// number of play functions may run at once, each on its own session. Its steps, in this
// order: swapbytes 0 and ininterleaved 1; the format's open step (on failure: its log
// line, no output); a rate outside kMinSongRate..kMaxSongRate (output.h) refused with
// "<play> sample rate %d Hz outside 8000..192000 Hz on '<path>'" and no output;
// svOutputOpen; the default end mark; passes of [stop check, pending seek, decode one
// chunk and hand it to svOutputWrite, publish the position, Repeat at the end of the
// stream] until stop, end or failure; svOutputFlush; close; position 0 and the seek slot
// cleared. The passes never yield: the thread gives way only where svOutputWrite waits,
// blocked, for the device to give a block back (or while the output is paused). The
// play loop of the engine closes the output afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "core/decode_session.h"
#include "core/song_types.h"

// What one pass of a decoder came to.
enum class DecodePass {
  kGoOn,         // a chunk was handed to the output
  kEndOfStream,  // no more data (the loop applies the Repeat rule)
  kFailed,       // decoding or the output failed, logged: the song ends
};

// One format's side of the common loop, made for one session and working on it only.
// Everything runs on the session's thread.
class PlayDecoder {
 public:
  virtual ~PlayDecoder() = default;
  // Opens the session's song from disk or from its bytes (fromfile) and sets the
  // session's duration, samplerate, channels and position 0. 0, or non-zero after the
  // open step has logged its own line.
  virtual int Open() = 0;
  // Closes the song; also after a failed Open.
  virtual void Close() = 0;
  // Carries out the format's pending seek request, if there is one, and sets the slot
  // back to none. True when there was one.
  virtual bool ServeSeek() = 0;
  // Stores a seek to ms as the format's own request (the Repeat jump).
  virtual void RequestSeek(int32_t ms) = 0;
  // Sets the slot to none (end of song).
  virtual void ClearSeek() = 0;
  // Decodes the next chunk, sets the session's channels and hands the chunk to the
  // output (through WriteDecodedChunk).
  virtual DecodePass Decode() = 0;
  // The play position in ms, from the format's own counter of decoded data.
  virtual int32_t Position() = 0;
};

// Log texts of one play function: its name ("svPlayAif") and the name of its open
// step ("AifOpenFile"), for "<play> <open> failed on '<path>'" and
// "<play> svOutputOpen failed".
struct PlayNames {
  const char* play;
  const char* open;
};

// Runs the whole play function for decoder d on session s; the Repeat rule comes from
// the decoder table for s.type, the marks from s.marks (none: no Repeat).
void RunPlayLoop(PlayDecoder& d, DecodeSession& s, const PlayNames& names);

// svOutputWrite(s, data, len), with the failure line of the decode step step:
// "<step> svOutputWrite failed : len=%d g_state.stop=x%x g_fifoready=%d". True when
// the output took the chunk.
bool WriteDecodedChunk(DecodeSession& s, const char* step, void* data, int len);

// The default end mark: with marks and the end mark not fixed by the user, the end
// mark is the song's duration.
void SetDefaultEndMark(DecodeSession& s);

// ---- The session's seek slot (s.seek, s.seekable) as the decoders here use it ----

// The decode has the song open: the slot is emptied and the session serves seeks.
void BeginServingSeeks(DecodeSession& s);
// The decode no longer serves seeks (the song is closing, or was given up).
void EndServingSeeks(DecodeSession& s);
// The request functions' common part (any thread): stores target in the slot when the
// slot is free, the session serves seeks, ms >= 0 and allowed holds. Returns the
// request still pending, else ms.
int64_t StoreSeekRequest(DecodeSession& s, int32_t ms, int64_t target, bool allowed = true);

// The record of type T (derived from FormatMemory) that session s keeps from song to
// song for the play kind kind, made at the first call. Decode thread.
template <typename T>
T& KeptRecord(DecodeSession& s, PlayKind kind) {
  std::unique_ptr<FormatMemory>& slot = s.kept[static_cast<int>(kind)];
  if (!slot) slot = std::make_unique<T>();
  return static_cast<T&>(*slot);
}

// The play thread's body for play function Play: runs it on s, then sets bit 1 of
// s.stop so the session's owner sees that the thread has ended.
template <void (*Play)(DecodeSession&)>
void PlayThreadBody(DecodeSession& s) {
  Play(s);
  s.stop.fetch_or(kStopThreadEnded);
}

// value * num / den, truncated, with a 128-bit product so nothing overflows on the way;
// a result beyond 64 bits gives INT64_MAX, and 0 comes back when any argument is <= 0.
// Converts between frames, samples and milliseconds.
constexpr int64_t ScaleTime(int64_t value, int64_t num, int64_t den) {
  if (den <= 0 || value <= 0 || num <= 0) return 0;
  __int128 q = static_cast<__int128>(value) * num / den;
  return q > INT64_MAX ? INT64_MAX : static_cast<int64_t>(q);
}
