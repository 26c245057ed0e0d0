// The decoder-facing output contract: the one road from every decoder to the sound
// device or to an output file.
//
// PCM handed in is signed 16-bit; the session's channels say mono (1) or two
// interleaved channels, its samplerate the rate. Order for a song, all on the session's
// thread: set samplerate/channels/swapbytes/ininterleaved in the session, svOutputOpen,
// then svOutputWrite per chunk (checking the session's stop word before each),
// svOutputFlush at the end.
// The play loop calls svOutputClose on the GUI thread after the play thread has ended.
#pragma once

struct DecodeSession;

// The sample rates a song may have: what sound devices play. The decode loop refuses a
// song outside them, and every wait of the output is computed for at least the lowest
// rate, so a bogus tiny rate can never stretch a wait.
inline constexpr int kMinSongRate = 8000;
inline constexpr int kMaxSongRate = 192000;

// Opens the output for the song that session s describes. 1 on success, -1 on failure
// (the caller logs its own line and ends the song).
int svOutputOpen(DecodeSession& s);
// Hands len bytes of PCM to the output stage; the buffer may be modified in place.
// Returns 0 (a non-zero result is handled as a failure by the decoders).
int svOutputWrite(DecodeSession& s, void* data, int len);
// Pushes out what the effects stage and the fill buffer still hold. 0, or the stop
// word when a stop was requested.
int svOutputFlush(DecodeSession& s);
// Ends the song's output: wait != 0 lets the queued sound play out first.
void svOutputClose(int wait);
// Ends the output of a song that ended by itself while the session goes on: with the
// sound device kept open between songs, its queued sound plays on and svOutputOpen of
// the next song at the same rate queues that song's blocks right behind it (no gap);
// at another rate, for a file, or when svOutputFinish comes first, it plays out then.
// Otherwise (a file, the device closed after every song) as svOutputClose(1).
void svOutputHold();
// The player has stopped: the sound a held device still plays is played out (the Stop
// command cuts it short), then the device is stopped. Nothing to do when none is held.
void svOutputFinish();
