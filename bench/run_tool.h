// Starting the reference tool of a benchmark: argv run as a child process, waited for.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// How a child is started: its environment (nullptr: the caller's) and the file its
// standard output and error go to ("": the caller's).
struct ChildSetup {
  const std::vector<std::string>* env = nullptr;
  std::string out;
};

// Starts args (args[0] looked up on PATH); its pid, or -1. stdoutfd >= 0: its standard
// output goes there instead. posix_spawn starts the child without copying the caller's
// page tables (a benchmark holding much memory starts a child as fast as an empty one),
// and threads of the caller may start children at once.
inline pid_t Start(const std::vector<std::string>& args, const ChildSetup& setup = {},
                   int stdoutfd = -1) {
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (setup.env != nullptr) {
    for (const std::string& e : *setup.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  const int outfd =
      setup.out.empty() ? -1 : open(setup.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (!setup.out.empty() && outfd < 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outfd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outfd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outfd, STDERR_FILENO);
  }
  if (stdoutfd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutfd, STDOUT_FILENO);
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                               setup.env != nullptr ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (outfd >= 0) close(outfd);
  return err == 0 ? pid : -1;
}

// Waits for pid; true when it exited with 0.
inline bool Succeeded(pid_t pid) {
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs args (args[0] looked up on PATH); true when it exited with 0.
inline bool Run(const std::vector<std::string>& args, const ChildSetup& setup = {}) {
  return Succeeded(Start(args, setup));
}

// Runs every command, at most parallel of them at once (a pool of processes: the next
// starts as soon as one ends); true when all started and exited with 0. Stops starting
// commands after a failure.
inline bool RunPool(const std::vector<std::vector<std::string>>& commands, unsigned parallel) {
  std::size_t next = 0, running = 0;
  bool ok = true;
  while (running > 0 || (ok && next < commands.size())) {
    if (ok && next < commands.size() && running < (parallel < 1 ? 1 : parallel)) {
      if (Start(commands[next++]) < 0) ok = false;
      else ++running;
      continue;
    }
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;  // no child left
    }
    --running;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  return ok && running == 0;
}

// Runs args and collects its standard output into *out (its standard error goes where
// setup.out says); true when it exited with 0.
inline bool Capture(const std::vector<std::string>& args, std::string* out,
                    const ChildSetup& setup = {}) {
  out->clear();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = Start(args, setup, fds[1]);
  close(fds[1]);
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) out->append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(fds[0]);
  return Succeeded(pid);
}

// This program's own executable, to start it again as one side of a comparison ("" when
// it cannot be told).
inline std::string SelfPath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// The positive number of argument i, else fallback.
inline int ArgOr(int argc, char** argv, int i, int fallback) {
  const int v = argc > i ? std::atoi(argv[i]) : 0;
  return v > 0 ? v : fallback;
}

// A new temporary folder "<temp>/<prefix>-XXXXXX" made the program's home folder
// (SONIVAR_HOME); false (printed) when it cannot be made.
inline bool MakeHome(const char* prefix, std::string* home) {
  *home = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(home->data()) == nullptr) {
    std::perror("mkdtemp");
    return false;
  }
  setenv("SONIVAR_HOME", home->c_str(), 1);
  return true;
}

}  // namespace bench
