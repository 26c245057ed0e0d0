#include "platform/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/log.h"

namespace {

// Both ends of the pipe; written once by QuitSignalsInstall, before any handler runs.
int g_signalpipe[2] = {-1, -1};

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls: one write, errno kept for the code it interrupted.
extern "C" void OnQuitSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a quit request: losing this byte loses nothing.
  [[maybe_unused]] ssize_t written = write(g_signalpipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

int QuitSignalsInstall() {
  if (g_signalpipe[0] >= 0) return 0;
  if (pipe2(g_signalpipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    svLog("QuitSignalsInstall pipe2 failed errno=%d", errno);
    g_signalpipe[0] = g_signalpipe[1] = -1;
    return 1;
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kQuitSignals) {
    if (sigaction(signal, &action, nullptr) != 0) {
      svLog("QuitSignalsInstall sigaction failed for signal %d errno=%d", signal, errno);
      return 1;
    }
  }
  return 0;
}

int QuitSignalsFd() { return g_signalpipe[0]; }

int QuitSignalsTake() {
  if (g_signalpipe[0] < 0) return 0;
  int last = 0;
  unsigned char bytes[16];
  for (;;) {
    const ssize_t n = read(g_signalpipe[0], bytes, sizeof bytes);
    if (n > 0) {
      last = bytes[n - 1];
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return last;  // empty (EAGAIN) or closed
  }
}
