// The common fixture of the platform tests: a fresh home folder holding the log and the
// lock files, factory log settings, a clean warning record, and helpers for child
// processes.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/player_state.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "support/headless_access.h"
#include "settings/settings_record.h"
#include "support/log_lines.h"
#include "support/temp_home.h"

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    svLocksSetDir(home_.path());
    svLogSetPath(home_ / "svLog.txt");
    svLogSetInstance(1);
    svLogSetClockForTest(nullptr);
    SetLogSettings(6, 1000, 100, 3);
    g_logoff = 0;
    g_stopall = 0;
    svLogClear();
  }
  void TearDown() override { svLogSetClockForTest(nullptr); }

  static void SetLogSettings(int32_t flags, int32_t maxtotal, int32_t burstcount, int32_t seconds) {
    g_sets.logflags = flags;
    g_sets.logmaxtotal = maxtotal;
    g_sets.logburstcount = burstcount;
    g_sets.logburstseconds = seconds;
  }

  TempHome home_;
};

// Runs body in a forked child, which ends with body's result as its exit code.
inline pid_t ForkChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// Waits for a child; its exit code, or -1 when it did not exit normally.
inline int WaitChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Children that only wait to be killed: live processes whose ids a test can use.
class IdleChildren {
 public:
  explicit IdleChildren(int n) {
    for (int i = 0; i < n; ++i) pids_.push_back(ForkChild([] {
      for (;;) pause();
      return 0;
    }));
  }
  ~IdleChildren() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  IdleChildren(const IdleChildren&) = delete;
  IdleChildren& operator=(const IdleChildren&) = delete;
  const std::vector<pid_t>& pids() const { return pids_; }
  pid_t operator[](size_t i) const { return pids_[i]; }

 private:
  std::vector<pid_t> pids_;
};

// A one-byte signal between processes.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void Send() const { (void)!write(fds_[1], "x", 1); }
  bool Receive() const {
    char c;
    return read(fds_[0], &c, 1) == 1;
  }

 private:
  int fds_[2] = {-1, -1};
};
