// The sound channel: the process's one sound device, fed with the full blocks of the
// block pool of the output stage that uses it (the player's) one at a time, scaled by the
// two channel gains (dsp/channel_mode.h). A stage that writes a file never comes here.
//
// The device stays open from song to song while the sample rate stays the same, unless
// the reopen setting (flags of output slot 0) asks to close it after every song.
//
// Threads: open and write run on the stage's thread; the final close of a song and the
// exit close run on the owner's (GUI) thread after the stage's thread has ended; pause
// and resume come from the GUI thread at any time. Every device call and the channel's
// state (open, rate, held, the stage's pool and stop word) are under one lock; the words
// below are atomic. The device's completion notice only clears busy[i] of that stage's
// pool and, when the writer waits for block i, posts the channel's event.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct BlockPool;
struct SvEvent;

// 1 while the device is paused by svSoundPause.
extern std::atomic<int32_t> g_sndpaused;
// The block index the device's stage waits for, -1 when nobody waits. Sequentially
// consistent with the pool's busy flags (completion handshake).
extern std::atomic<int32_t> g_sndwait;
// Set by the Stop command: ends the play-out wait of svCloseSndChannel at once.
extern std::atomic<int32_t> g_sndabortwait;

// svOpenSndChannel: the device refused to open.
inline constexpr int kSndDeviceRefused = 2;
// Opens the device at rate for the stage whose block pool is pool, or keeps the open one
// at the same rate (a device another stage left open is closed first). stoprequest: the
// stage's owner's stop request, which ends a play-out wait (nullptr: none). 0; 1 after
// "svOpenSndChannel svSemaphoreNew failed"; kSndDeviceRefused after "svOpenSndChannel
// failed to open a sound channel", with the device's reason (SoundDevice::OpenErrorText)
// in *deviceerror when given.
int svOpenSndChannel(BlockPool& pool, int rate, const std::atomic<int32_t>* stoprequest,
                     std::string* deviceerror = nullptr);
// Stops the device and, by the reopen setting (or always with forceclose), closes it.
// wait != 0 first lets the queued blocks play out: it sleeps a few ms per round (letting
// the toolkit run on the GUI thread) and ends when no block is queued, on the Stop
// command (g_sndabortwait, the owner's stop request), or after the queued duration plus a
// margin; a pause holds the wait (and its deadline) until the device runs again.
void svCloseSndChannel(int wait, bool forceclose = false);
// The song has ended by itself: with the device kept open between songs it runs on with
// the song's end queued (held), else as svCloseSndChannel(1).
void svSndChannelHold();
// True when a device held for pool's stage is open at rate with the reopen setting off:
// the next song's blocks can follow the queued ones (the stage's thread, at its open).
bool svSndChannelCarriesOn(const BlockPool& pool, int rate);
// Plays out what a held device still plays, then stops it as svCloseSndChannel(0). The
// wait ends on the Stop command's abort-wait flag, not on the stop request; a pause
// holds it.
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
// Returns every block still queued in an open device as done (the output is reopened).
void svSndChannelDiscard();
// The device's completion notice for block index.
void svSndBlockDone(int index);
// True while a device is open.
bool svSndChannelIsOpen();
// The stage of pool goes: what the device still holds of it comes back at once, and the
// channel forgets the pool. Nothing when another stage's pool is the channel's.
void svSndChannelForget(const BlockPool& pool);
// Closes the sound device for good at program exit, whatever the reopen setting.
void svSndChannelCloseAtExit();
// The channel's event (for tests); nullptr while the channel is not in use.
SvEvent* svSndChannelEvent();
