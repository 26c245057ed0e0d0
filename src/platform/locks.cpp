#include "platform/locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <system_error>

#include "platform/file_utils.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "platform/warning.h"

SvNamedLock g_svloglock{"svloglock"};
SvNamedLock g_svinitlock{"svinitlock"};
SvNamedLock g_svinstancelock{"svinstancelock"};

namespace {

// ---- Lock files ------------------------------------------------------------------------

std::mutex g_dirmutex;
std::string g_lockdir;                    // under g_dirmutex; empty: the home folder
std::atomic<unsigned> g_dirgeneration{1};  // counts svLocksSetDir calls

std::string LockFilePath(const char* name) {
  std::string dir;
  {
    std::lock_guard<std::mutex> guard(g_dirmutex);
    dir = g_lockdir;
  }
  if (dir.empty()) {
    char home[kPathCapacity];
    if (svgetsonivardir(home, sizeof home) == nullptr) return "";
    dir = home;
  }
  return dir + kPathSep + '.' + name + ".lock";
}

// Opens the lock file of name; returns 0 with *fd set, or the errno of the failure.
// flock works on a read-only descriptor too, so a lock file that another user
// created and we may not write is still usable.
int OpenLockFile(const char* name, int* fd, std::string* path) {
  *path = LockFilePath(name);
  if (path->empty()) return ENOENT;
  *fd = open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (*fd < 0 && errno == EACCES) *fd = open(path->c_str(), O_RDONLY | O_CLOEXEC);
  return *fd < 0 ? errno : 0;
}

// flock that is not ended by a signal; returns 0 or the errno.
int FlockRetry(int fd, int operation) {
  int rc;
  do {
    rc = flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

void WarnWithName(const char* format, const char* name) {
  char text[kMessageSize];
  std::snprintf(text, sizeof text, format, name);
  ShowWarning(text);
}

// Makes sure lock->fd is a descriptor this process opened under the current lock folder.
// Called with lock->mutex held and the lock not held (depth 0).
int EnsureLockFile(SvNamedLock* lock) {
  pid_t pid = getpid();
  unsigned generation = g_dirgeneration.load();
  if (lock->fd >= 0 && lock->fdpid == pid && lock->fdgeneration == generation) return 0;
  // A forked child shares its parent's open lock file, and with it the parent's lock:
  // it must have a file of its own. Closing the inherited copy leaves the parent's
  // lock in place.
  if (lock->fd >= 0) close(lock->fd);
  lock->fd = -1;
  int fd = -1;
  std::string path;
  if (OpenLockFile(lock->name, &fd, &path) != 0) return 1;
  lock->fd = fd;
  lock->fdpid = pid;
  lock->fdgeneration = generation;
  lock->opened = true;
  return 0;
}

}  // namespace

void svLocksSetDir(const std::string& dir) {
  std::lock_guard<std::mutex> guard(g_dirmutex);
  g_lockdir = dir;
  ++g_dirgeneration;
}

int svNamedLock(SvNamedLock* lock) {
  if (lock == nullptr) {
    ShowWarning("svNamedLock null lock");
    return 1;
  }
  if (lock->name[0] == '\0') {
    ShowWarning("svNamedLock null lock name");
    return 1;
  }
  lock->mutex.lock();
  if (lock->depth > 0) {  // this thread holds it already
    ++lock->depth;
    return 0;
  }
  if (EnsureLockFile(lock) != 0) {
    lock->mutex.unlock();
    WarnWithName("svNamedLock '%s' svNamedSemaphoreOpen failed", lock->name);
    return 1;
  }
  if (FlockRetry(lock->fd, LOCK_EX) != 0) {
    lock->mutex.unlock();
    WarnWithName("svNamedLock '%s' svSemaphoreWait failed", lock->name);
    return 1;
  }
  lock->depth = 1;
  lock->owner = std::this_thread::get_id();
  return 0;
}

int svNamedUnlock(SvNamedLock* lock) {
  if (lock == nullptr || !lock->opened) {
    ShowWarning("svNamedUnlock null lock");
    return 1;
  }
  if (lock->owner.load() != std::this_thread::get_id()) {
    WarnWithName("svNamedUnlock '%s' svSemaphorePost failed", lock->name);
    return 1;
  }
  int err = 0;
  if (--lock->depth == 0) {
    lock->owner = std::thread::id();
    err = FlockRetry(lock->fd, LOCK_UN);
  }
  lock->mutex.unlock();
  if (err != 0) {
    WarnWithName("svNamedUnlock '%s' svSemaphorePost failed", lock->name);
    return 1;
  }
  return 0;
}

int svNamedSemaphoreOpen(int* fd, const char* name) {
  if (fd == nullptr) {
    svLog("svNamedSemaphoreOpen ppsem null");
    return 1;
  }
  *fd = -1;
  if (name == nullptr || *name == '\0') {
    svLog("svNamedSemaphoreOpen name null");
    return 1;
  }
  std::string path;
  int err = OpenLockFile(name, fd, &path);
  if (err != 0) {
    svLog("svNamedSemaphoreOpen open '%s' err=%d", path.c_str(), err);
    return 1;
  }
  return 0;
}

namespace {
// flock on a named semaphore's descriptor, each failure logged with who's name.
int SemaphoreFlock(int fd, int operation, const char* who) {
  if (fd < 0) {
    svLog("%s psem null", who);
    return 1;
  }
  int err = FlockRetry(fd, operation);
  if (err != 0) {
    svLog("%s flock failed err=%d", who, err);
    return 1;
  }
  return 0;
}
}  // namespace

int svNamedSemaphoreWait(int fd) { return SemaphoreFlock(fd, LOCK_EX, "svNamedSemaphoreWait"); }
int svNamedSemaphorePost(int fd) { return SemaphoreFlock(fd, LOCK_UN, "svNamedSemaphorePost"); }

// ---- Events ----------------------------------------------------------------------------

struct SvEvent {
  std::mutex mutex;
  std::condition_variable signal;
  bool signalled = true;  // under mutex
};

namespace {
// Only the first failed wait of the run is logged: the sound channel waits once per
// block, and a device that stops answering would otherwise flood the log.
std::atomic<bool> g_waitfailurelogged{false};
}  // namespace

int svSemaphoreNew(SvEvent** ev) {
  if (ev == nullptr) {
    svLog("svSemaphoreNew ppsem null");
    return 1;
  }
  if (*ev != nullptr) {
    svLog("svSemaphoreNew *ppsem not null");
    return 1;
  }
  *ev = new (std::nothrow) SvEvent;
  if (*ev == nullptr) {
    svLog("svSemaphoreNew new failed");
    return 1;
  }
  return 0;
}

int svSemaphorePost(SvEvent* ev) {
  if (ev == nullptr) {
    svLog("svSemaphorePost psem null");
    return 1;
  }
  {
    std::lock_guard<std::mutex> guard(ev->mutex);
    ev->signalled = true;
  }
  ev->signal.notify_one();
  return 0;
}

int svSemaphoreWaitTimeout(SvEvent* ev, uint32_t ms) {
  if (ev == nullptr) {
    svLog("svSemaphoreWaitTimeout psem null");
    return 1;
  }
  std::unique_lock<std::mutex> lock(ev->mutex);
  auto signalled = [ev] { return ev->signalled; };
  bool ok = true;
  if (ms == kSvInfinite) {
    ev->signal.wait(lock, signalled);
  } else {
    ok = ev->signal.wait_for(lock, std::chrono::milliseconds(ms), signalled);
  }
  if (ok) {
    ev->signalled = false;
    return 0;
  }
  lock.unlock();
  if (!g_waitfailurelogged.exchange(true)) svLog("svSemaphoreWaitTimeout timeout");
  return 1;
}

int svSemaphoreDelete(SvEvent* ev) {
  if (ev == nullptr) {
    svLog("svSemaphoreDelete psem null");
    return 1;
  }
  delete ev;
  return 0;
}

// ---- Threads -----------------------------------------------------------------------------

namespace {

// The play thread and what svThreadSetPriority needs to reach it. The thread object is
// touched by the GUI thread only; the tid is written by the new thread before
// svThreadCreate returns.
std::thread g_playthread;
std::atomic<pid_t> g_playtid{0};
std::atomic<int> g_basenice{0};  // nice of the thread that created the play thread
std::atomic<bool> g_refusallogged{false};

bool ValidPriority(int priority) {
  return priority >= kSvPriorityNormal && priority <= kSvPriorityHighest;
}

int NiceOf(int basenice, int priority) {
  int nice = basenice - 5 * priority;
  return nice < -20 ? -20 : nice;
}

// Sets the nice value of thread tid; returns 0 or the errno.
int SetNice(pid_t tid, int nice) {
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0 ? 0 : errno;
}

// Logs a failed priority change. A refusal (an ordinary user may not lower the nice
// value) is the same for every song, so it is logged once per run.
void ReportPriorityFailure(int priority, int err) {
  if (err == EACCES || err == EPERM) {
    if (!g_refusallogged.exchange(true))
      svLog("svThreadSetPriority %d refused errno=%d, the thread keeps its priority",
            priority, err);
    return;
  }
  svLog("svThreadSetPriority %d failed errno=%d", priority, err);
}

int CurrentNice() {
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  return (nice == -1 && errno != 0) ? 0 : nice;
}

}  // namespace

int svThreadCreate(void (*fn)(), std::thread** out, int /*stacksize*/, int priority) {
  if (out != nullptr) *out = nullptr;
  if (fn == nullptr) {
    svLog("svThreadCreate null thread function");
    return 1;
  }
  if (!ValidPriority(priority)) {
    svLog("svThreadSetPriority %d failed, unknown priority", priority);
    priority = kSvPriorityNormal;
  }
  svThreadJoin();
  int basenice = CurrentNice();
  g_basenice = basenice;
  g_playtid = 0;
  std::promise<int> started;
  std::future<int> result = started.get_future();
  try {
    // The priority is per thread and needs the thread's own id, so the new thread sets
    // it and reports the outcome before it runs fn.
    g_playthread = std::thread([fn, basenice, priority, started = std::move(started)]() mutable {
      pid_t tid = gettid();
      g_playtid = tid;
      int err = priority == kSvPriorityNormal ? 0 : SetNice(tid, NiceOf(basenice, priority));
      started.set_value(err);
      fn();
    });
  } catch (const std::system_error& e) {
    svLog("svThreadCreate std::thread error %d", e.code().value());
    return 1;
  }
  int err = result.get();
  if (err != 0) ReportPriorityFailure(priority, err);
  if (out != nullptr) *out = &g_playthread;
  return 0;
}

int svThreadSetPriority(std::thread* t, int priority) {
  if (t == nullptr) {
    svLog("svThreadSetPriority %d failed, null pthreadid", priority);
    return 1;
  }
  if (!ValidPriority(priority)) {
    svLog("svThreadSetPriority %d failed, unknown priority", priority);
    return 1;
  }
  if (t != &g_playthread || !t->joinable() || g_playtid.load() == 0) {
    svLog("svThreadSetPriority %d failed, not the play thread", priority);
    return 1;
  }
  int err = SetNice(g_playtid.load(), NiceOf(g_basenice.load(), priority));
  if (err != 0) {
    ReportPriorityFailure(priority, err);
    return 1;
  }
  return 0;
}

void svThreadJoin() {
  if (g_playthread.joinable()) g_playthread.join();
  g_playtid = 0;
}

// ---- Time, yielding, memory ---------------------------------------------------------------

void svSleep(uint32_t ms) {
  if (ms == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

uint32_t svMilliClock() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

uint64_t svAvailableMemory() {
  FILE* f = std::fopen("/proc/meminfo", "re");
  if (f == nullptr) {
    svLog("svAvailableMemory fopen errno=%d '/proc/meminfo'", errno);
    return 0;
  }
  char line[256];
  unsigned long long kb = 0;
  bool found = false;
  while (!found && std::fgets(line, sizeof line, f) != nullptr)
    found = std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1;
  std::fclose(f);
  if (!found || kb > UINT64_MAX / 1024) {
    svLog("svAvailableMemory no MemAvailable in '/proc/meminfo'");
    return 0;
  }
  return static_cast<uint64_t>(kb) * 1024;
}
