#include "platform/log.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

#include "platform/file_utils.h"
#include "platform/locks.h"
#include "platform/paths_limits.h"
#include "platform/warning.h"

std::atomic<int32_t> g_logoff{0};

namespace {

// The log's own words until the settings bind theirs: logging on, no limits.
int32_t g_ownwords[4] = {};
std::atomic<int32_t> g_ownstop{0};
// Set once before main (svLogBind), read by every thread afterwards.
LogBinding g_bound = {&g_ownwords[0], &g_ownwords[1], &g_ownwords[2], &g_ownwords[3],
                      &g_ownstop};

int32_t Word(int32_t* w) { return std::atomic_ref<int32_t>(*w).load(); }

constexpr int32_t kLogOffFlag = 1;     // logflags bit 0: logging off
constexpr int32_t kTotalLimitFlag = 2; // logflags bit 1: the total limit is active
constexpr int32_t kBurstLimitFlag = 4; // logflags bit 2: the burst limit is active

std::string g_logpath;  // set at startup, before other threads run
std::atomic<int> g_loginstance{0};
std::atomic<uint32_t (*)()> g_clock{nullptr};

// The entries this thread holds back while it opens a song (svLogHold).
struct HeldEntries {
  bool holding = false;
  std::vector<std::string> entries;
};
thread_local HeldEntries t_held;
thread_local bool t_silent = false;  // a LogSilence of this thread lives
// A thread that logs more than this while holding is a song that plays, however badly:
// its entries are written from then on, as they come.
constexpr std::size_t kMostHeld = 64;

// The counters; read and changed only while this thread holds g_svloglock.
int g_total = 0;
int g_burst = 0;
uint32_t g_deadline = 0;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool LoggingOff() {
  return g_logoff.load() != 0 || (Word(g_bound.flags) & kLogOffFlag) != 0;
}

uint32_t Now() {
  uint32_t (*clock)() = g_clock.load();
  return clock != nullptr ? clock() : svMilliClock();
}

// The local time of day, "hh:mm:ss".
std::string TimeOfDay() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[16];
  std::snprintf(text, sizeof text, "%2.2d:%2.2d:%2.2d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// printf-style formatting into a std::string: a short text is formatted on the stack,
// a longer one again at its full length, so nothing is ever cut.
std::string FormatV(const char* fmt, va_list ap) {
  char text[kMessageSize];
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(text, sizeof text, fmt, ap);
  std::string out;
  if (n < 0) {
    out = "(message could not be formatted)";
  } else if (static_cast<size_t>(n) < sizeof text) {
    out.assign(text, static_cast<size_t>(n));
  } else {
    out.resize(static_cast<size_t>(n));
    std::vsnprintf(out.data(), out.size() + 1, fmt, again);
  }
  va_end(again);
  return out;
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string out = FormatV(fmt, ap);
  va_end(ap);
  return out;
}

// The error-storm limits for an entry just written to f. Returns the warning to show
// once the lock is released, or "".
// inburst: the entry counts towards the burst limit.
std::string ApplyLimits(FILE* f, const std::string& now, bool inburst) {
  int32_t flags = Word(g_bound.flags);
  if (flags & kTotalLimitFlag) {
    if (g_total < INT_MAX) ++g_total;
    if (g_total >= Word(g_bound.maxtotal)) {
      g_bound.stop->store(1);
      g_logoff = 1;
      std::fprintf(f, "%s Too many total errors : %d. Logging is now turned off.\n", now.c_str(),
                   g_total);
      return Format("Too many total errors : %d.\n\nLogging is now turned off.\n\n"
                    "You should quit Sonivar and see file\n\n'%s'.",
                    g_total, g_logpath.c_str());
    }
  }
  if (inburst && (flags & kBurstLimitFlag) != 0) {
    int32_t seconds = Word(g_bound.burstseconds);
    uint32_t t = Now();
    if (g_burst == 0) g_deadline = t + static_cast<uint32_t>(static_cast<int64_t>(seconds) * 1000);
    ++g_burst;
    if (g_burst >= Word(g_bound.burstcount)) {
      int count = g_burst;
      g_burst = 0;
      // The clock wraps every 49.7 days: "before the deadline" is a signed difference.
      if (static_cast<int32_t>(t - g_deadline) < 0) {
        g_bound.stop->store(1);
        std::fprintf(f, "%s Too many errors : %d in less than %d seconds\n", now.c_str(), count,
                     seconds);
        return Format("Too many errors : %d in less than %d seconds.\n\nSee file '%s'.", count,
                      seconds, g_logpath.c_str());
      }
    }
  }
  return "";
}

// Writes one entry; called with g_svloglock held. Returns the warning to show, or "".
std::string WriteLocked(const std::string& message, bool inburst) {
  if (LoggingOff()) return "";  // turned off while this call waited for the lock
  File f(std::fopen(g_logpath.c_str(), "ae"));
  if (!f) return Format("svLog failed to open logfile '%s'", g_logpath.c_str());
  std::string now = TimeOfDay();
  std::fprintf(f.get(), "%d %s %s\n", g_loginstance.load(), now.c_str(), message.c_str());
  std::fflush(f.get());
  std::string warning = ApplyLimits(f.get(), now, inburst);
  bool failed = std::ferror(f.get()) != 0;
  if (std::fclose(f.release()) != 0) failed = true;
  if (failed && warning.empty()) warning = Format("svLog failed to write logfile '%s'", g_logpath.c_str());
  return warning;
}

// Runs body under "svloglock", then shows its warning (never while holding the lock).
template <typename Body>
void UnderLogLock(Body body) {
  if (svNamedLock(&g_svloglock) != 0) {
    ShowWarning("svLog svNamedLock failed");
    return;
  }
  std::string warning = body();
  bool unlockfailed = svNamedUnlock(&g_svloglock) != 0;
  if (!warning.empty()) ShowWarning(warning.c_str());
  if (unlockfailed) ShowWarning("svLog svNamedUnlock failed");
}

}  // namespace

namespace {

void WriteEntry(std::string message, bool inburst) {
  UnderLogLock([&message, inburst] { return WriteLocked(message, inburst); });
}

void LogV(const char* fmt, va_list ap, bool inburst) {
  if (fmt == nullptr || t_silent || LoggingOff() || g_logpath.empty()) return;
  std::string message = FormatV(fmt, ap);
  if (t_held.holding && t_held.entries.size() < kMostHeld) {
    t_held.entries.push_back(std::move(message));
    return;
  }
  svLogRelease();
  WriteEntry(std::move(message), inburst);
}

}  // namespace

int svLog(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  LogV(fmt, ap, true);
  va_end(ap);
  return 0;
}

int svLogNotInBurst(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  LogV(fmt, ap, false);
  va_end(ap);
  return 0;
}

void svLogHold() { t_held.holding = true; }

LogSilence::LogSilence() : was_(std::exchange(t_silent, true)) {}
LogSilence::~LogSilence() { t_silent = was_; }

void svLogRelease() {
  if (!t_held.holding) return;
  std::vector<std::string> entries = svLogTakeHeld();
  for (std::string& e : entries) WriteEntry(std::move(e), true);
}

std::vector<std::string> svLogTakeHeld() {
  t_held.holding = false;
  return std::exchange(t_held.entries, {});
}

void svLogClear() {
  UnderLogLock([] {
    std::string warning;
    if (!g_logpath.empty() && svunlink(g_logpath.c_str()) != 0 && errno != ENOENT)
      warning = Format("svLog failed to delete '%s'", g_logpath.c_str());
    g_total = 0;
    g_burst = 0;
    return warning;
  });
}

void svLogSetLogging(bool on) {
  int32_t flags = Word(g_bound.flags);
  std::atomic_ref<int32_t>(*g_bound.flags).store(on ? (flags & ~kLogOffFlag) : (flags | kLogOffFlag));
  g_logoff = on ? 0 : 1;
}

void svLogResetForPlay() {
  g_logoff = Word(g_bound.flags) & kLogOffFlag;
  g_bound.stop->store(0);
  UnderLogLock([] {
    g_burst = 0;
    return std::string();
  });
}

void svLogBind(const LogBinding& binding) { g_bound = binding; }

void svLogSetPath(const std::string& path) { g_logpath = path; }
const std::string& svLogPath() { return g_logpath; }
void svLogSetInstance(int n) { g_loginstance = n; }

void svLogSetClockForTest(uint32_t (*clock)()) { g_clock = clock; }

LogCounters svLogCountersForTest() {
  LogCounters counters{};
  UnderLogLock([&counters] {
    counters = {g_total, g_burst, g_deadline};
    return std::string();
  });
  return counters;
}
