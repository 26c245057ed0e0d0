// Locks, events, threads, sleeping, the millisecond clock and the memory query.
//
// Named locks are system-wide: a lock file "<lockdir>/.<name>.lock" taken with
// flock(LOCK_EX), plus an in-process recursive mutex that gives the lock to one thread
// and lets that thread take it again (it must release it as often). The kernel drops
// the flock when the holding process dies, so an abandoned lock is simply taken over.
//
// Every function returns 0 on success and 1 on failure unless stated otherwise, and
// reports its own failure: the named locks to ShowWarning (the log's own lock must not
// call the log), everything else to svLog.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// ---- Named locks ---------------------------------------------------------------------

// One record per lock. Only the name is set by its definition; the rest belongs to
// svNamedLock / svNamedUnlock. Records are never copied.
struct SvNamedLock {
  char name[32] = {};                   // the system-wide name of the lock
  std::recursive_mutex mutex{};         // held by the owning thread while it has the lock
  int fd = -1;                          // the lock file, opened on first use
  pid_t fdpid = 0;                      // process that opened fd (a forked child reopens)
  unsigned fdgeneration = 0;            // lock folder setting fd was opened under
  int depth = 0;                        // how often the owner holds it; under mutex
  std::atomic<std::thread::id> owner{}; // the owning thread, for the unlock check
  std::atomic<bool> opened{false};      // the lock file was opened once
};

// The program's locks: the log file, startup, and the instance registry.
extern SvNamedLock g_svloglock;       // "svloglock"
extern SvNamedLock g_svinitlock;      // "svinitlock"
extern SvNamedLock g_svinstancelock;  // "svinstancelock"

// The folder of the lock files (startup passes the home folder). Until it is set the
// home folder of svgetsonivardir is used. A lock not held at the time of the change
// moves to the new folder at its next use.
void svLocksSetDir(const std::string& dir);

// Takes the lock, waiting as long as another thread or process holds it. Failures:
// "svNamedLock null lock", "svNamedLock null lock name",
// "svNamedLock '%s' svNamedSemaphoreOpen failed", "svNamedLock '%s' svSemaphoreWait failed".
int svNamedLock(SvNamedLock* lock);
// Releases it once. Failures: "svNamedUnlock null lock" (no record or never opened),
// "svNamedUnlock '%s' svSemaphorePost failed" (also when the caller does not hold it).
int svNamedUnlock(SvNamedLock* lock);

// The system-wide lock underneath: the lock file's descriptor is the handle.
// Opens (creating when missing) "<lockdir>/.<name>.lock"; *fd is -1 after a failure.
int svNamedSemaphoreOpen(int* fd, const char* name);
int svNamedSemaphoreWait(int fd);  // waits without time limit for the exclusive lock
int svNamedSemaphorePost(int fd);  // releases it

// ---- Events ----------------------------------------------------------------------------

// Auto-reset event: a wait that succeeds consumes the signal. Created signalled.
struct SvEvent;
inline constexpr uint32_t kSvInfinite = 0xFFFFFFFF;  // wait for ever

// *ev must be nullptr; receives the new event.
int svSemaphoreNew(SvEvent** ev);
int svSemaphorePost(SvEvent* ev);
// Returns 0 when signalled within ms (kSvInfinite: no limit), else 1. Only the first
// timeout of the run is logged; a null event is logged every time.
int svSemaphoreWaitTimeout(SvEvent* ev, uint32_t ms);
int svSemaphoreDelete(SvEvent* ev);

// ---- Threads ------------------------------------------------------------------------------

// Thread priorities: normal, above normal, highest. They lower the thread's nice value
// below the creating thread's by 0, 5 and 10 (0, -5, -10 for a program started
// normally). An ordinary user may be refused a negative nice: that is logged once per
// run and the thread runs on at the nice it has.
inline constexpr int kSvPriorityNormal = 0;
inline constexpr int kSvPriorityAboveNormal = 1;
inline constexpr int kSvPriorityHighest = 2;

// Starts fn on the process-wide play thread (joining a previous one first) and stores
// a pointer to that thread in *out (when out is given). The stack size is ignored.
// The priority is applied by the new thread itself before fn runs, and svThreadCreate
// waits for that; a refused priority does not fail the call. Returns 0, or 1 (with
// *out = nullptr) when no thread could be started.
int svThreadCreate(void (*fn)(), std::thread** out, int stacksize, int priority);
// Changes the priority of the thread svThreadCreate started.
int svThreadSetPriority(std::thread* t, int priority);
// Joins the play thread when it is joinable.
void svThreadJoin();

// ---- Time, yielding, memory -------------------------------------------------------------

// Sleeps ms milliseconds; 0 gives up the rest of the time slice.
void svSleep(uint32_t ms);
// Wall clock in ms since the epoch, truncated to 32 bits (it wraps).
uint32_t svMilliClock();
// MemAvailable of /proc/meminfo in bytes; 0 when it cannot be read (logged).
uint64_t svAvailableMemory();
