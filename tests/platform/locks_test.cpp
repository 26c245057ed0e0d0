/*
 * Exercises the named locks and their lock files, the events, the play thread with its priority,
 * and the clock and memory readings. Lock tests take a lock through svNamedLock, then let
 * LockFileFree try the same file through an open file of its own, which shows what another process
 * would meet. Where a second process is needed, ForkChild starts it and Pipe bytes fix the order
 * of steps. Refused named locks are looked for in the warning box, while semaphore, event and
 * thread failures are looked for in the log. Global atomics pass values between a test and its
 * thread functions, which take no arguments.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform_fixture.h"

namespace {

class LocksTest : public PlatformTest {
 protected:
  // Whether another open file could take the lock file of name right now.
  bool LockFileFree(const char* name) const {
    // A separate open() is essential: flock belongs to the open file, so this probe conflicts with
    // a holder even inside the same process. O_CREAT makes a lock file that does not exist yet
    // count as free.
    int fd = open((home_ / (std::string(".") + name + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Closing the probe's only descriptor also drops the lock it may just have won, so asking
    // leaves nothing locked.
    close(fd);
    return free;
  }
};

TEST_F(LocksTest, ProgramLocksHaveTheirNames) {
  EXPECT_STREQ(g_svloglock.name, "svloglock");
  EXPECT_STREQ(g_svinitlock.name, "svinitlock");
  EXPECT_STREQ(g_svinstancelock.name, "svinstancelock");
}

TEST_F(LocksTest, SameThreadTakesItAgainAndReleasesAsOften) {
  // The count goes 1, 2, 1, 0, and the file lock must last until it reaches 0.
  SvNamedLock lock{"svtestlock"};
  ASSERT_EQ(svNamedLock(&lock), 0);
  ASSERT_EQ(svNamedLock(&lock), 0);
  EXPECT_FALSE(LockFileFree("svtestlock"));
  EXPECT_EQ(svNamedUnlock(&lock), 0);
  EXPECT_FALSE(LockFileFree("svtestlock"));  // still held once
  EXPECT_EQ(svNamedUnlock(&lock), 0);
  EXPECT_TRUE(LockFileFree("svtestlock"));
  EXPECT_TRUE(headless::Warnings().empty());
}

TEST_F(LocksTest, OtherThreadWaitsForTheRelease) {
  SvNamedLock lock{"svtestlock"};
  // Both threads append to events, so note guards it. The final comparison needs no guard because
  // it runs after join.
  std::mutex eventsmutex;
  std::vector<std::string> events;
  auto note = [&](const char* what) {
    std::lock_guard<std::mutex> guard(eventsmutex);
    events.push_back(what);
  };
  ASSERT_EQ(svNamedLock(&lock), 0);
  std::thread other([&] {
    svNamedLock(&lock);
    note("other has it");
    svNamedUnlock(&lock);
  });
  svSleep(20);  // give the other thread every chance to get in wrongly
  // Noted before the unlock, since afterwards the other thread could get its own note in first and
  // the expected order would no longer be certain.
  note("main releases");
  svNamedUnlock(&lock);
  other.join();
  EXPECT_EQ(events, (std::vector<std::string>{"main releases", "other has it"}));
}

TEST_F(LocksTest, OnlyTheOwnerMayRelease) {
  SvNamedLock lock{"svtestlock"};
  ASSERT_EQ(svNamedLock(&lock), 0);
  int result = 0;
  // Ownership belongs to the thread, not the process: this release returns 1 and leaves the file
  // locked. result is a plain int, readable only once join has returned.
  std::thread other([&] { result = svNamedUnlock(&lock); });
  other.join();
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(LockFileFree("svtestlock"));
  EXPECT_EQ(svNamedUnlock(&lock), 0);
  EXPECT_EQ(headless::Warnings(),
            (std::vector<std::string>{"svNamedUnlock 'svtestlock' svSemaphorePost failed"}));
}

TEST_F(LocksTest, BadRecordsAreRefusedWithWarnings) {
  SvNamedLock unnamed{};
  // This record has a name but has never been locked, so unlocking it gives the same warning as a
  // null pointer. The later lock attempt gets past the name check and fails only at opening the
  // file.
  SvNamedLock neveropened{"svtestlock"};
  EXPECT_EQ(svNamedLock(nullptr), 1);
  EXPECT_EQ(svNamedLock(&unnamed), 1);
  EXPECT_EQ(svNamedUnlock(nullptr), 1);
  EXPECT_EQ(svNamedUnlock(&neveropened), 1);
  // The folder does not exist, and O_CREAT style opening creates files, not folders, so the lock
  // file cannot be opened.
  svLocksSetDir(home_ / "missing");
  EXPECT_EQ(svNamedLock(&neveropened), 1);
  EXPECT_EQ(headless::Warnings(), (std::vector<std::string>{
                                      "svNamedLock null lock",
                                      "svNamedLock null lock name",
                                      "svNamedUnlock null lock",
                                      "svNamedUnlock null lock",
                                      "svNamedLock 'svtestlock' svNamedSemaphoreOpen failed",
                                  }));
  EXPECT_TRUE(LogLines().empty());  // lock failures never go to the log
}

TEST_F(LocksTest, LockMovesToANewFolderWhenFree) {
  SvNamedLock lock{"svtestlock"};
  // This first round uses the lock file in the home folder, so the record has been in use before
  // the folder changes.
  ASSERT_EQ(svNamedLock(&lock), 0);
  ASSERT_EQ(svNamedUnlock(&lock), 0);
  std::string other = home_ / "other";
  ASSERT_EQ(mkdir(other.c_str(), 0777), 0);
  svLocksSetDir(other);
  ASSERT_EQ(svNamedLock(&lock), 0);
  struct stat st{};
  // The file can only be here if the second svNamedLock opened it anew in the changed folder
  // instead of going on with the earlier one.
  EXPECT_EQ(stat((other + "/.svtestlock.lock").c_str(), &st), 0);
  EXPECT_EQ(svNamedUnlock(&lock), 0);
}

TEST_F(LocksTest, LockOfADeadHolderIsTakenOver) {
  Pipe held;
  pid_t child = ForkChild([&held] {
    if (svNamedLock(&g_svinitlock) != 0) return 1;
    held.Send();
    for (;;) pause();  // dies holding the lock
  });
  // Without this wait the probe could run before the child has the lock and find the file free.
  ASSERT_TRUE(held.Receive());
  EXPECT_FALSE(LockFileFree("svinitlock"));
  kill(child, SIGKILL);
  // A child ended by a signal has no exit code, hence -1. Waiting also ensures that the kernel has
  // closed its files, and so dropped the flock, before the next probe.
  EXPECT_EQ(WaitChild(child), -1);
  EXPECT_TRUE(LockFileFree("svinitlock"));
  EXPECT_EQ(svNamedLock(&g_svinitlock), 0);
  EXPECT_EQ(svNamedUnlock(&g_svinitlock), 0);
}

TEST_F(LocksTest, ForkedChildDoesNotShareItsParentsLock) {
  // The parent has the lock file open from an earlier use; the child must not lock
  // through the inherited open file, or both would "hold" the lock at once.
  ASSERT_EQ(svNamedLock(&g_svinitlock), 0);
  ASSERT_EQ(svNamedUnlock(&g_svinitlock), 0);
  // Ordinary memory is copied by fork, so a flag set in the child would stay 0 here. A shared
  // anonymous mapping, made before the fork, is the same memory in both processes.
  auto* released = static_cast<std::atomic<int>*>(
      mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(released, MAP_FAILED);
  new (released) std::atomic<int>(0);
  Pipe held, go;
  pid_t child = ForkChild([&] {
    if (svNamedLock(&g_svinitlock) != 0) return 1;
    held.Send();
    if (!go.Receive()) return 2;
    svSleep(20);  // the parent is waiting for the lock meanwhile
    // Stored before the unlock: a parent that reads 0 after getting the lock must have held it
    // together with the child.
    released->store(1);
    return svNamedUnlock(&g_svinitlock) == 0 ? 0 : 3;
  });
  ASSERT_TRUE(held.Receive());
  // Sent before the parent asks for the lock, because the child keeps it until this byte arrives
  // and the parent would otherwise block for good.
  go.Send();
  ASSERT_EQ(svNamedLock(&g_svinitlock), 0);
  EXPECT_EQ(released->load(), 1);
  EXPECT_EQ(svNamedUnlock(&g_svinitlock), 0);
  EXPECT_EQ(WaitChild(child), 0);
  munmap(released, sizeof(std::atomic<int>));
}

TEST_F(LocksTest, NamedSemaphoreFunctionsLogTheirFailures) {
  // Starts at 5 so that the -1 left by a refused open is visible.
  int fd = 5;
  EXPECT_EQ(svNamedSemaphoreOpen(nullptr, "x"), 1);
  EXPECT_EQ(svNamedSemaphoreOpen(&fd, ""), 1);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(svNamedSemaphoreWait(-1), 1);
  EXPECT_EQ(svNamedSemaphorePost(-1), 1);
  for (const char* text : {"svNamedSemaphoreOpen ppsem null", "svNamedSemaphoreOpen name null",
                           "svNamedSemaphoreWait psem null", "svNamedSemaphorePost psem null"})
    EXPECT_TRUE(LogHas(text)) << text;

  // The lower-level functions work on the same kind of lock file, here through a descriptor that
  // the caller owns and must close.
  ASSERT_EQ(svNamedSemaphoreOpen(&fd, "svtestsem"), 0);
  EXPECT_EQ(svNamedSemaphoreWait(fd), 0);
  EXPECT_FALSE(LockFileFree("svtestsem"));
  EXPECT_EQ(svNamedSemaphorePost(fd), 0);
  EXPECT_TRUE(LockFileFree("svtestsem"));
  close(fd);
}

// ---- Events ----------------------------------------------------------------------------

TEST_F(LocksTest, EventIsCreatedSignalledAndResetsItself) {
  SvEvent* ev = nullptr;
  ASSERT_EQ(svSemaphoreNew(&ev), 0);
  // A new event starts out signalled, so the first wait succeeds without any post.
  EXPECT_EQ(svSemaphoreWaitTimeout(ev, 0), 0);
  EXPECT_EQ(svSemaphoreWaitTimeout(ev, 0), 1);  // consumed
  EXPECT_EQ(svSemaphoreWaitTimeout(ev, 1), 1);
  EXPECT_EQ(svSemaphorePost(ev), 0);
  EXPECT_EQ(svSemaphorePost(ev), 0);  // a second signal does not count twice
  EXPECT_EQ(svSemaphoreWaitTimeout(ev, 0), 0);
  EXPECT_EQ(svSemaphoreWaitTimeout(ev, 0), 1);
  EXPECT_EQ(svSemaphoreDelete(ev), 0);
  // Three of the waits above time out, two before the posts and one after, yet only one line is
  // expected.
  EXPECT_EQ(LogCount("svSemaphoreWaitTimeout timeout"), 1);  // only the first timeout of the run
}

TEST_F(LocksTest, WaitWithoutLimitEndsWithThePost) {
  SvEvent* ev = nullptr;
  ASSERT_EQ(svSemaphoreNew(&ev), 0);
  // Uses up the signal a new event starts with, or the unlimited wait below would return at once.
  ASSERT_EQ(svSemaphoreWaitTimeout(ev, 0), 0);
  std::atomic<bool> posted{false};
  std::thread poster([&] {
    svSleep(10);
    // Set before the post, so a wait that ended because of the post must find it true.
    posted = true;
    svSemaphorePost(ev);
  });
  EXPECT_EQ(svSemaphoreWaitTimeout(ev, kSvInfinite), 0);
  EXPECT_TRUE(posted.load());
  // Joined before the delete, so that the poster has finished with the event.
  poster.join();
  svSemaphoreDelete(ev);
}

TEST_F(LocksTest, EventArgumentsAreChecked) {
  SvEvent* ev = nullptr;
  ASSERT_EQ(svSemaphoreNew(&ev), 0);
  SvEvent* kept = ev;
  // The slot must be null on entry. A used one is refused and left alone, so the event in it is
  // not lost.
  EXPECT_EQ(svSemaphoreNew(&ev), 1);
  EXPECT_EQ(ev, kept);
  EXPECT_EQ(svSemaphoreNew(nullptr), 1);
  EXPECT_EQ(svSemaphorePost(nullptr), 1);
  EXPECT_EQ(svSemaphoreWaitTimeout(nullptr, 0), 1);
  EXPECT_EQ(svSemaphoreWaitTimeout(nullptr, 0), 1);
  EXPECT_EQ(svSemaphoreDelete(nullptr), 1);
  svSemaphoreDelete(ev);
  EXPECT_EQ(LogCount("svSemaphoreNew *ppsem not null"), 1);
  EXPECT_EQ(LogCount("svSemaphoreNew ppsem null"), 1);
  EXPECT_EQ(LogCount("svSemaphorePost psem null"), 1);
  EXPECT_EQ(LogCount("svSemaphoreWaitTimeout psem null"), 2);  // every time
  EXPECT_EQ(LogCount("svSemaphoreDelete psem null"), 1);
}

// ---- Threads ------------------------------------------------------------------------------

std::atomic<int> g_ran{0};
// 99 lies outside the nice range of -20 to 19, so it cannot pass for a recorded value.
std::atomic<int> g_nice{99};
void RecordNice() {
  // Linux keeps a nice value for each thread, and getpriority accepts a thread id here, so this
  // reads the play thread's own value.
  g_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  ++g_ran;
}

TEST_F(LocksTest, PlayThreadRunsAtItsPriority) {
  int base = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  for (int priority : {kSvPriorityNormal, kSvPriorityAboveNormal, kSvPriorityHighest}) {
    std::thread* t = nullptr;
    g_ran = 0;
    ASSERT_EQ(svThreadCreate(RecordNice, &t, 0, priority), 0);
    ASSERT_NE(t, nullptr);
    // Takes no thread argument: it joins the play thread. The thread object outlives the join, as
    // the next check reads it through t.
    svThreadJoin();
    EXPECT_FALSE(t->joinable());
    EXPECT_EQ(g_ran.load(), 1);
    bool refused = LogHas("svThreadSetPriority " + std::to_string(priority) + " refused");
    if (!refused) {
      // Each priority step is worth 5 nice levels, with -20 as the floor. From a base of 0,
      // priority 2 gives -10; from -15 it would give -25 and is held at -20.
      EXPECT_EQ(g_nice.load(), std::max(base - 5 * priority, -20)) << priority;
    }
  }
}

TEST_F(LocksTest, RefusedPriorityIsLoggedOncePerRun) {
  // An ordinary user may not lower a nice value; a privileged test run gives that up first.
  std::string dir = home_ / "user";
  // The child may change its user, who must still be able to pass through the home folder and
  // write in the subfolder. The second chmod is needed because mkdir's mode is cut by the umask.
  ASSERT_EQ(chmod(home_.path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  bool privileged = geteuid() == 0;
  pid_t child = ForkChild([&dir] {
    g_ran = 0;
    // The group goes first, since after setuid the process no longer has the right to change it.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 1;
    svLogSetPath(dir + "/svLog.txt");
    svLocksSetDir(dir);
    for (int song = 0; song < 3; ++song) {
      std::thread* t = nullptr;
      if (svThreadCreate(RecordNice, &t, 0, kSvPriorityHighest) != 0) return 2;
      svThreadJoin();
    }
    return g_ran.load() == 3 ? 0 : 3;
  });
  ASSERT_EQ(WaitChild(child), 0);
  std::vector<std::string> lines = FileLines(dir + "/svLog.txt");
  // An unprivileged test process may have logged its one refusal in an earlier test.
  if (!privileged && lines.empty()) GTEST_SKIP() << "refusal already logged by this process";
  // Three threads asked for the priority, but the refusal may be written just once.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("svThreadSetPriority 2 refused errno="), std::string::npos) << lines[0];
}

TEST_F(LocksTest, ThreadFailuresAreLogged) {
  EXPECT_EQ(svThreadSetPriority(nullptr, 1), 1);
  std::thread stranger([] {});
  EXPECT_EQ(svThreadSetPriority(&stranger, 1), 1);
  // Must be joined even after the refusal, as destroying a joinable std::thread ends the program.
  stranger.join();
  std::thread dummy;
  // Any non-null address will do: it shows that the failed create sets the pointer to null.
  std::thread* t = &dummy;
  EXPECT_EQ(svThreadCreate(nullptr, &t, 0, 0), 1);
  EXPECT_EQ(t, nullptr);
  EXPECT_TRUE(LogHas("svThreadSetPriority 1 failed, null pthreadid"));
  EXPECT_TRUE(LogHas("svThreadSetPriority 1 failed, not the play thread"));
  EXPECT_TRUE(LogHas("svThreadCreate null thread function"));
}

// Keeps the play thread alive while its priority is changed. It must be true before svThreadJoin,
// or the join never returns.
std::atomic<bool> g_release{false};
void WaitForRelease() {
  while (!g_release.load()) svSleep(1);
}

TEST_F(LocksTest, PriorityOfTheRunningPlayThreadCanChange) {
  g_release = false;
  std::thread* t = nullptr;
  ASSERT_EQ(svThreadCreate(WaitForRelease, &t, 0, kSvPriorityNormal), 0);
  EXPECT_EQ(svThreadSetPriority(t, kSvPriorityAboveNormal) == 0,
            !LogHas("svThreadSetPriority 1 refused"));
  EXPECT_EQ(svThreadSetPriority(t, 7), 1);
  g_release = true;
  svThreadJoin();
  EXPECT_TRUE(LogHas("svThreadSetPriority 7 failed, unknown priority"));
}

// ---- Clock and memory ---------------------------------------------------------------------

TEST_F(LocksTest, MilliClockIsTheWallClockTruncated) {
  uint64_t wall = static_cast<uint64_t>(time(nullptr)) * 1000;
  // Unsigned subtraction stays right when the 32-bit clock wraps: a wall value of 4294967000 and a
  // reading of 200 differ by 496. The wall value is cut to whole seconds, so a gap of up to 999 ms
  // is normal.
  uint32_t diff = svMilliClock() - static_cast<uint32_t>(wall);
  EXPECT_LT(diff, 5000u);
}

TEST_F(LocksTest, AvailableMemoryIsReported) {
  uint64_t bytes = svAvailableMemory();
  EXPECT_GT(bytes, 1ull << 20);
  // Catches a wrong unit: a KiB count such as 8000000 would pass the check above, but leaves 512
  // here.
  EXPECT_EQ(bytes % 1024, 0u);
}

}  // namespace
