// The decoders' side of the song type table: per song type, the play function, the
// play thread's body, the seek request function and the Repeat rule.
#pragma once

#include <cstdint>

struct DecodeSession;

// What a play function does at the end of the stream while Repeat (the loop word of the
// session's marks) is on.
enum class RepeatRule {
  kSongEnds,             // the song ends
  kToStartMark,          // seek to the start mark and play on
  kToStartMarkAt24k44k,  // kToStartMark for 24000 Hz and 44100 Hz songs, else it ends
  kCdTrack,              // the Audio CD player's own rule
};

struct DecoderEntry {
  void (*play)(DecodeSession&) = nullptr;    // the play function; nullptr: the type has none
  void (*thread)(DecodeSession&) = nullptr;  // the thread body: play, then bit 1 of stop
  // Stores a seek request of ms for the song that session plays; returns the request
  // still pending, else ms. nullptr: the type does not seek. Any thread.
  int32_t (*seekrequest)(DecodeSession& session, int32_t ms) = nullptr;
  RepeatRule repeat = RepeatRule::kSongEnds;
};

// The entry of song type type (song_types.h); an empty entry for a type without one.
const DecoderEntry& DecoderForType(int type);

// True when rule lets a song of rate Hz jump back to the start mark.
bool RepeatAllowed(RepeatRule rule, int32_t rate);
