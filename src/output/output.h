// The decoder-facing output contract: the one road from every decoder to its session's
// output stage (output_stage.h), and from there to the sound device or an output file.
//
// PCM handed in is signed 16-bit; the session's channels say mono (1) or two
// interleaved channels, its samplerate the rate. Order for a song, all on the session's
// thread: set samplerate/channels/swapbytes/ininterleaved in the session, svOutputOpen,
// then svOutputWrite per chunk (checking the session's stop word before each),
// svOutputFlush at the end. Each call works on the session's output stage (s.output)
// and on the session only, so any number of sessions can play at once.
// The owner ends the song's output (OutputStage::Close, Hold) once the session's thread
// has ended.
#pragma once

struct DecodeSession;

// The sample rates a song may have: what sound devices play. The decode loop refuses a
// song outside them, and every wait of the output is computed for at least the lowest
// rate, so a bogus tiny rate can never stretch a wait.
inline constexpr int kMinSongRate = 8000;
inline constexpr int kMaxSongRate = 192000;

// Opens the output for the song that session s describes. 1 on success, -1 on failure
// (the caller logs its own line and ends the song); "svOutputOpen output buffers not
// allocated" for a session without an output stage or a stage not set up.
int svOutputOpen(DecodeSession& s);
// Hands len bytes of PCM to the output stage; the buffer may be modified in place.
// Returns 0 (a non-zero result is handled as a failure by the decoders).
int svOutputWrite(DecodeSession& s, void* data, int len);
// Pushes out what the effects stage and the fill buffer still hold. 0, or the stop
// word when a stop was requested.
int svOutputFlush(DecodeSession& s);
// 1 while s's output stage is handing its current block over (the value the decoders'
// write failure line prints), else 0.
int svOutputHandingOver(const DecodeSession& s);
