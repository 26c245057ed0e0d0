/*
 * Gives a starting process a slot in a small block shared between processes, and with it an
 * instance number. A change takes the named lock, copies the whole block in with InstanceRead,
 * edits the local copy and stores it with InstanceWrite; the lock spans all three steps, so two
 * processes cannot undo each other's changes. g_shmmutex guards the block pointer and path between
 * threads, and is taken after the named lock where both are needed. InstanceSetPath has to come
 * first, since the first read opens the block under that path. Whether a slot's process still runs
 * is decided from /proc.
 */
#include "platform/instances.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/locks.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "platform/shared_memory.h"
#include "platform/warning.h"

static_assert(sizeof(int32_t) * kInstanceBlockEntries == 132, "the registry block is 132 bytes");

namespace {

constexpr char kProgramName[] = "sonivar";

std::mutex g_shmmutex;      // guards g_shm and g_path
SvShm* g_shm = nullptr;     // the registry block, opened on first use
std::string g_path;         // its backing file
std::atomic<int> g_testpid{0};
std::atomic<bool (*)(const char*)> g_nametest{nullptr};

int32_t ThisPid() {
  int pid = g_testpid.load();
  return pid != 0 ? pid : static_cast<int32_t>(getpid());
}

bool IsProgramName(const char* name) {
  bool (*test)(const char*) = g_nametest.load();
  if (test != nullptr) return test(name);
  return strncasecmp(name, kProgramName, sizeof kProgramName - 1) == 0;
}

// True when /proc/<pid>/stat names a live (not zombie) process of the program. The
// name is between the first '(' and the last ')', since it may itself hold brackets.
bool IsRunningProgram(int32_t pid) {
  if (pid <= 0) return false;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "re");
  if (f == nullptr) return false;
  char stat[512];
  size_t n = std::fread(stat, 1, sizeof stat - 1, f);
  std::fclose(f);
  stat[n] = '\0';
  char* open = std::strchr(stat, '(');
  char* close = std::strrchr(stat, ')');
  // In "812 (sonivar) S 1", close[1] is the space and close[2] the state letter S. Checking the
  // space first also keeps close[2] inside the text that was read.
  if (open == nullptr || close == nullptr || close < open || close[1] != ' ') return false;
  char state = close[2];
  if (state == 'Z' || state == 'X') return false;
  *close = '\0';
  return IsProgramName(open + 1);
}

// Whether process information can be had at all; without it no slot is freed.
bool ProcessInfoAvailable() { return access("/proc/self/stat", R_OK) == 0; }

// Takes "svinstancelock"; when it cannot be had, reports failure (to the warning box
// or the log, as the caller's text asks) and returns false.
bool LockRegistry(void (*report)(const char*), const char* failure) {
  if (svNamedLock(&g_svinstancelock) == 0) return true;
  report(failure);
  return false;
}
void UnlockRegistry() { svNamedUnlock(&g_svinstancelock); }

// Gives svLog the one-argument form LockRegistry expects; the text goes through "%s", so a percent
// sign in it is not read as a format.
void LogText(const char* text) { svLog("%s", text); }

// Runs with the registry lock held. With slots {500, 0, 700} all alive and entry 32 set, it stores
// this process at index 1 and returns 2.
int InitLocked() {
  int32_t block[kInstanceBlockEntries];
  if (InstanceRead(block) != 0) {
    ShowWarning("InstanceInit InstanceRead failed");
    return 0;
  }
  // Free the slots of processes that have ended, and any slot already holding this
  // process: a process never holds two slots, and a dead instance whose id has been
  // reused by this process must not count as "another instance running".
  int32_t self = ThisPid();
  // IsRunningProgram also answers false when /proc cannot be read, so without this test the slots
  // of live instances would be freed.
  bool procinfo = ProcessInfoAvailable();
  for (int i = 0; i < kMaxInstances; ++i) {
    if (block[i] == 0) continue;
    if (block[i] == self || (procinfo && !IsRunningProgram(block[i]))) block[i] = 0;
  }
  // Only slot 0 is tested: when instance 1 has ended, the newcomer takes its place even if other
  // slots are in use and the flag is 0. Returning here writes nothing, so slots freed above stay
  // freed in the local copy alone.
  if (block[0] != 0 && block[kInstanceMultipleEntry] == 0) return -1;
  for (int i = 0; i < kMaxInstances; ++i) {
    if (block[i] != 0) continue;
    block[i] = self;
    if (InstanceWrite(block) != 0) {
      ShowWarning("InstanceInit InstanceWrite failed");
      return 0;
    }
    return i + 1;
  }
  char text[kMessageSize];
  std::snprintf(text, sizeof text, "InstanceInit cannot run more than %d instances", kMaxInstances);
  ShowWarning(text);
  return 0;
}

}  // namespace

void InstanceSetPath(const std::string& registrypath) {
  std::lock_guard<std::mutex> guard(g_shmmutex);
  if (registrypath == g_path) return;
  svshmfree(g_shm);
  g_shm = nullptr;
  g_path = registrypath;
}

int InstanceRead(int32_t block[33]) {
  std::lock_guard<std::mutex> guard(g_shmmutex);
  if (g_shm == nullptr) g_shm = svshmopen(sizeof(int32_t) * kInstanceBlockEntries, g_path.c_str());
  if (g_shm == nullptr) {
    ShowWarning("InstanceRead svshmopen failed");
    return 1;
  }
  if (svshmread(block, sizeof(int32_t), kInstanceBlockEntries, g_shm) != kInstanceBlockEntries) {
    ShowWarning("InstanceRead svshmread failed");
    return 1;
  }
  return 0;
}

// Does not open the block itself: an InstanceRead must have succeeded since the last
// InstanceSetPath change or InstanceFree, otherwise this warns and returns 1.
int InstanceWrite(const int32_t block[33]) {
  std::lock_guard<std::mutex> guard(g_shmmutex);
  if (g_shm == nullptr) {
    ShowWarning("InstanceWrite shared block not open");
    return 1;
  }
  if (svshmwrite(block, sizeof(int32_t), kInstanceBlockEntries, g_shm) != kInstanceBlockEntries) {
    ShowWarning("InstanceWrite svshmwrite failed");
    return 1;
  }
  return 0;
}

// InitLocked has several exits, so the lock is taken and released around it here.
int InstanceInit() {
  if (!LockRegistry(ShowWarning, "InstanceInit svNamedLock failed")) return 0;
  int result = InitLocked();
  UnlockRegistry();
  return result;
}

int InstanceClearThis() {
  {
    // The guard ends with this scope because InstanceRead below locks the same mutex, which is not
    // recursive.
    std::lock_guard<std::mutex> guard(g_shmmutex);
    if (g_path.empty()) {  // startup ended before the registry was known
      svLog("InstanceClearThis no registry path");
      return 1;
    }
  }
  if (!LockRegistry(LogText, "InstanceClearThis svNamedLock failed")) return 1;
  int result = 0;
  int32_t block[kInstanceBlockEntries];
  int32_t self = ThisPid();
  if (InstanceRead(block) != 0) {
    ShowWarning("InstanceClearThis InstanceRead failed");
    result = 1;
  } else {
    bool found = false;
    for (int i = 0; i < kMaxInstances; ++i) {
      if (block[i] != self) continue;
      block[i] = 0;
      found = true;
    }
    if (!found) {
      svLog("InstanceClearThis pid %d not found in instance file", static_cast<int>(self));
      result = 1;
    } else if (InstanceWrite(block) != 0) {
      ShowWarning("InstanceClearThis InstanceWrite failed");
      result = 1;
    }
  }
  UnlockRegistry();
  return result;
}

int InstanceSet(int index, int32_t value) {
  if (index < 0 || index >= kInstanceBlockEntries) {
    svLog("InstanceSet index=%d out of range", index);
    return 1;
  }
  if (!LockRegistry(LogText, "InstanceSet svNamedLock failed")) return 1;
  int result = 0;
  int32_t block[kInstanceBlockEntries];
  if (InstanceRead(block) != 0) {
    ShowWarning("InstanceSet InstanceRead failed");
    result = 1;
  } else {
    // The other 32 entries go back as just read, still under the lock.
    block[index] = value;
    if (InstanceWrite(block) != 0) {
      ShowWarning("InstanceSet InstanceWrite failed");
      result = 1;
    }
  }
  UnlockRegistry();
  return result;
}

int SetMultipleInstances(bool allowed) {
  // Read without the lock: the change itself goes through InstanceSet, which locks.
  int32_t block[kInstanceBlockEntries];
  if (InstanceRead(block) != 0) {
    ShowWarning("SetMultipleInstances InstanceRead failed");
    return 1;
  }
  // Any nonzero entry counts as allowed, and an unchanged setting costs neither a lock nor a
  // write.
  if (allowed == (block[kInstanceMultipleEntry] != 0)) return 0;
  if (InstanceSet(kInstanceMultipleEntry, allowed ? 1 : 0) != 0) {
    ShowWarning("SetMultipleInstances InstanceSet failed");
    return 1;
  }
  return 0;
}

// list[0] is input as well as output: it must be zeroed before each scan, or the call merely tests
// the process id left there by the last one.
int svNumProcessesWin(int32_t list[32]) {
  if (list == nullptr) {
    svLog("svNumProcessesWin null list");
    return 0;
  }
  if (list[0] != 0) return IsRunningProgram(list[0]) ? 1 : 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) {
    char text[kMessageSize];
    std::snprintf(text, sizeof text, "svNumProcessesWin cannot list '/proc' errno=%d", errno);
    ShowWarning(text);
    return 0;
  }
  int count = 0;
  while (count < kMaxInstances) {
    dirent* entry = readdir(proc);
    if (entry == nullptr) break;
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Keeps the process folders: "812" passes, while "self" has no digits, and a name with text
    // after its digits or a number above INT32_MAX is skipped.
    if (end == entry->d_name || *end != '\0' || pid <= 0 || pid > INT32_MAX) continue;
    if (IsRunningProgram(static_cast<int32_t>(pid))) list[count++] = static_cast<int32_t>(pid);
  }
  closedir(proc);
  // Clears the unused tail, so ids from an earlier scan do not linger behind the new ones.
  for (int i = count; i < kMaxInstances; ++i) list[i] = 0;
  return count;
}

// g_path is kept, so a later InstanceRead opens the block again.
void InstanceFree() {
  std::lock_guard<std::mutex> guard(g_shmmutex);
  svshmfree(g_shm);
  g_shm = nullptr;
}

void InstanceSetPidForTest(int pid) { g_testpid = pid; }
void InstanceSetNameTestForTest(bool (*isprogram)(const char* name)) { g_nametest = isprogram; }
