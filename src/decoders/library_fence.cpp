#include "decoders/library_fence.h"

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace {

constexpr int kFencedSignals[] = {SIGFPE, SIGSEGV, SIGBUS, SIGILL};
constexpr int kMaxSignal = 64;

// The fence the current thread is inside, or nullptr.
thread_local sigjmp_buf* t_fence = nullptr;
// The handlers found at installation, per signal number.
struct sigaction g_previous[kMaxSignal + 1];

void OnFault(int sig, siginfo_t* info, void* context) {
  // Only a fault the thread itself raised (si_code > 0: from the kernel) is caught.
  if (t_fence != nullptr && info != nullptr && info->si_code > 0) {
    sigjmp_buf* fence = t_fence;
    t_fence = nullptr;
    siglongjmp(*fence, sig);
  }
  const struct sigaction& prev = g_previous[sig];
  if ((prev.sa_flags & SA_SIGINFO) != 0 && prev.sa_sigaction != nullptr) {
    prev.sa_sigaction(sig, info, context);
    return;
  }
  if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler != nullptr) {
    prev.sa_handler(sig);
    return;
  }
  // The default action: restored, and the faulting instruction runs again.
  signal(sig, SIG_DFL);
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

void Install() {
  struct sigaction act {};
  act.sa_sigaction = OnFault;
  // SA_NODEFER: the signal stays unblocked in the handler, so jumping out of it needs
  // no saved signal mask.
  act.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&act.sa_mask);
  for (int sig : kFencedSignals) sigaction(sig, &act, &g_previous[sig]);
}

}  // namespace

int svFencedCall(void (*fn)(void* arg), void* arg) {
  static std::once_flag installed;
  std::call_once(installed, Install);
  sigjmp_buf fence;
  sigjmp_buf* outer = t_fence;
  int sig = sigsetjmp(fence, 0);
  if (sig == 0) {
    t_fence = &fence;
    fn(arg);
  }
  t_fence = outer;
  return sig;
}
