// The sound channel: the open sound device, fed with the full blocks of the block pool
// one at a time, scaled by the two channel volumes.
//
// The device stays open from song to song while the sample rate stays the same, unless
// the reopen setting (flags of output slot 0) asks to close it after every song.
//
// Threads: open and write run on the play thread; the final close of a song and the
// exit close run on the GUI thread after the play thread has ended; pause and resume
// come from the GUI thread at any time. The device's completion notice only clears
// g_sndbusy[i] and, when the writer waits for block i, posts the channel's event.
#pragma once

#include <atomic>
#include <cstdint>

struct SvEvent;

// Channel volume multipliers in 1.15 fixed point, 0..32767; 32767 leaves the channel
// untouched. Written by the GUI thread (svSetChannelGains), read per block.
extern std::atomic<int32_t> g_leftgain;
extern std::atomic<int32_t> g_rightgain;
// 1 while the device is paused by svSoundPause.
extern std::atomic<int32_t> g_sndpaused;
// The block index the play thread waits for, -1 when nobody waits. Sequentially
// consistent with g_sndbusy (completion handshake).
extern std::atomic<int32_t> g_sndwait;
// Set by the Stop command: ends the play-out wait of svCloseSndChannel at once.
extern std::atomic<int32_t> g_sndabortwait;

// Opens the device for g_state.samplerate, or keeps the open one at the same rate.
// 0, or 1 after "svOpenSndChannel svSemaphoreNew failed" or "svOpenSndChannel failed
// to open a sound channel" (the latter also sets kStopOutputDone in g_state.stop).
int svOpenSndChannel();
// Stops the device and, by the reopen setting (or always with forceclose), closes it.
// wait != 0 first lets the queued blocks play out: it sleeps a few ms per round (letting
// the toolkit run on the GUI thread) and ends when no block is queued, on the Stop
// command (g_sndabortwait, g_stopall), or after the queued duration plus a margin; a
// pause holds the wait (and its deadline) until the device runs again.
void svCloseSndChannel(int wait, bool forceclose = false);
// The song has ended by itself: with the device kept open between songs it runs on with
// the song's end queued (held), else as svCloseSndChannel(1).
void svSndChannelHold();
// True when a held device is open at rate with the reopen setting off: the next song's
// blocks can follow the queued ones (play thread, at svOutputOpen).
bool svSndChannelCarriesOn(int rate);
// Plays out what a held device still plays, then stops it as svCloseSndChannel(0). The
// wait ends on the Stop command's abort-wait flag, not on g_stopall; a pause holds it.
// Nothing to do when no device is held.
void svSndChannelEndHeld();
// The Stop command: the open device stops sounding at once, and what it holds queued
// comes back as done; the next svOpenSndChannel runs it again.
void svSndChannelCut();
// Scales block (length bytes, at most one block) by the channel gains in place and
// queues it as block index. 0, or -1 after "waveWrite submit failed err=%d".
int waveWrite(int16_t* block, int length, int index);
// flag 1: pause a running device, resume a paused one; flag 0: resume a paused one.
// Returns the paused state before the call; it changes only when the device agrees.
int svSoundPause(int flag);
// The two device calls behind svSoundPause: 0, or 1 without a device or after
// "PauseSound device pause err=%d" / "ResumeSound device resume err=%d".
int PauseSound();
int ResumeSound();
// Stores the two channel gains (0..32767).
void svSetChannelGains(int32_t left, int32_t right);
// Returns every block still queued in an open device as done (the output is reopened).
void svSndChannelDiscard();
// The device's completion notice for block index.
void svSndBlockDone(int index);
// True while a device is open.
bool svSndChannelIsOpen();
// Closes the sound device for good at program exit, whatever the reopen setting.
void svSndChannelCloseAtExit();
// The channel's event (for tests); nullptr while the channel is not in use.
SvEvent* svSndChannelEvent();
