// The error log: one line per failure, in svLog.txt in the home folder, shared by every
// running instance.
//
// Line forms:
//   "<instance> hh:mm:ss <message>"                                ordinary entry
//   "hh:mm:ss Too many total errors : N. Logging is now turned off."   total limit
//   "hh:mm:ss Too many errors : N in less than S seconds"              burst limit
//
// The log also guards the player against error storms: with bit 1 of the settings'
// logflags the logmaxtotal-th entry turns logging off and raises the player's stop
// request (g_stopall); with bit 2, logburstcount entries within logburstseconds raise
// the stop request. Either event shows one warning box. Those words belong to the
// settings record and the player, above this library: they are bound to the log
// (svLogBind) before main runs by the settings record's own file.
//
// Threads and processes: any thread may log. Entries of all instances are serialised
// by the named lock "svloglock"; the file is opened and closed inside the lock for
// every entry. Failures of the log itself (lock, open, delete) go to ShowWarning,
// never to the log, and no warning is shown while the lock is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/paths_limits.h"  // kMessageSize: callers build their messages in it

// 1 while logging is off for this run (bit 0 of logflags at player start, the total
// limit, or the "Error Logging" item).
extern std::atomic<int32_t> g_logoff;

// Writes one entry. The message is built with bounded formatting (never cut: a long
// text is formatted on the heap); it carries no trailing newline. Always returns 0.
int svLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes one entry like svLog that is not counted towards the error-burst limit (it is
// counted for the total): for lines already capped by their caller, such as those of the
// songs of a list that cannot be played.
int svLogNotInBurst(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Holding back the entries of one thread while it opens a song. svLogHold: from now on
// the entries this thread logs are kept, not written. svLogRelease: the kept entries are
// written in order and holding stops (the song plays). svLogTakeHeld: holding stops
// and the kept entries are handed back unwritten (the song gave no sound: the
// caller decides what of it to log). Release and take do nothing (take returns none) on
// a thread that does not hold. A thread holds at most 64 entries: the 65th releases
// them and is written after them.
void svLogHold();
void svLogRelease();
std::vector<std::string> svLogTakeHeld();

// While one lives, the entries its thread logs are dropped: not written, held or
// counted. For probes whose failure is no news, such as a quick length scan of a song
// whose own play reports what is wrong with it. Nests.
class LogSilence {
 public:
  LogSilence();
  ~LogSilence();
  LogSilence(const LogSilence&) = delete;
  LogSilence& operator=(const LogSilence&) = delete;

 private:
  bool was_;
};

// "Clear Log": deletes the log file and resets the total and burst counts. Works even
// while logging is off.
void svLogClear();

// "Error Logging": on clears bit 0 of the bound logflags and g_logoff, off sets both.
void svLogSetLogging(bool on);

// At each player start: g_logoff = bit 0 of logflags, burst count 0, the stop request 0.
// The total count is kept.
void svLogResetForPlay();

// The words the log reads and raises: the settings' logflags, logmaxtotal,
// logburstcount and logburstseconds (read and written through std::atomic_ref) and the
// player's stop request. Until bound the log uses words of its own, all 0: logging on,
// no limits. Bound once, before any thread but the first runs.
struct LogBinding {
  int32_t* flags;
  int32_t* maxtotal;
  int32_t* burstcount;
  int32_t* burstseconds;
  std::atomic<int32_t>* stop;
};
void svLogBind(const LogBinding& binding);

// The log file's path, set once at startup before any other thread runs. While it is
// empty (before the home folder is known) entries are dropped without a warning.
void svLogSetPath(const std::string& path);
const std::string& svLogPath();

// The instance number written at the start of each entry; 0 until startup knows it.
void svLogSetInstance(int n);

// Test hooks: the millisecond clock of the burst window (nullptr restores svMilliClock)
// and the counters as they are now.
void svLogSetClockForTest(uint32_t (*clock)());
struct LogCounters {
  int total;          // entries counted for the total limit since start or Clear Log
  int burst;          // entries of the burst now being counted
  uint32_t deadline;  // clock value at which the current burst window ends
};
LogCounters svLogCountersForTest();
