/*
 * Checks the logger from the outside: entries go in through svLog and its relatives, and the
 * results are read back from the log file, the counters, the run flags and the recorded warning
 * boxes. The base fixture gives each test its own home folder and cleared counters, and a
 * hand-driven clock then replaces the real one, so the burst window depends on no real time. Since
 * that clock stands still until a test sets a step, entries normally share one millisecond. Later
 * tests cover held and silenced entries, which belong to one thread, and two forked processes that
 * share one file.
 */
#include <sys/stat.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/text_viewer.h"
#include "platform/file_utils.h"
#include "platform_fixture.h"
#include "screen/ids.h"
#include "screen/widget_access.h"

namespace {

// The burst clock under the test's control: each reading returns the current value and
// then moves it on by g_step.
std::atomic<uint32_t> g_now{0};
std::atomic<uint32_t> g_step{0};
uint32_t TestClock() { return g_now.fetch_add(g_step.load()); }

class LogTest : public PlatformTest {
 protected:
  // The base SetUp puts the logger back on its own clock, so TestClock has to be installed after
  // it. Zeroing g_step matters too, because the burst cases leave their step behind.
  void SetUp() override {
    PlatformTest::SetUp();
    g_now = 0;
    g_step = 0;
    svLogSetClockForTest(TestClock);
  }
  // Numbers start at 1, so the text of an entry is also its count: "LogTest entry 100" is the
  // hundredth.
  static void LogMany(int n) {
    for (int i = 1; i <= n; ++i) svLog("LogTest entry %d", i);
  }
  bool LogFileExists() const { return access(svLogPath().c_str(), F_OK) == 0; }
};

TEST_F(LogTest, EntryLineHasInstanceTimeAndWholeMessage) {
  svLogSetInstance(0);
  svLog("early %s", "entry");
  svLogSetInstance(7);
  std::string longtext(1000, 'x');  // far beyond the 256-byte message buffer
  svLog("long %s end", longtext.c_str());
  // The percent sign comes in through an argument and must reach the file as it is, not be read as
  // a format again. The check below compares the last 12 characters, the length of "100% literal".
  svLog("%s", "100% literal");

  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(0 \d\d:\d\d:\d\d early entry)"))) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(7 \d\d:\d\d:\d\d long x{1000} end)")));
  EXPECT_EQ(lines[2].substr(lines[2].size() - 12), "100% literal");
}

TEST_F(LogTest, TotalLimitTurnsLoggingOffAfterTheLastEntry) {
  // Flag value 2 applies the total limit alone. With the clock standing still, 1000 entries would
  // otherwise pass the burst count of 100 long before the total.
  SetLogSettings(2, 1000, 100, 3);
  // Entry 1000 reaches the limit and brings the limit line with it; entry 1001 then finds logging
  // off and leaves no trace.
  LogMany(1001);

  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1001u);  // 1000 entries and the limit line
  EXPECT_NE(lines[999].find("LogTest entry 1000"), std::string::npos);
  // The whole line has to match, so the limit line starts with the time and carries no instance
  // number, unlike an entry.
  EXPECT_TRUE(std::regex_match(
      lines[1000], std::regex(R"(\d\d:\d\d:\d\d Too many total errors : 1000\. Logging is now turned off\.)")))
      << lines[1000];
  EXPECT_EQ(g_stopall.load(), 1);
  EXPECT_EQ(g_logoff.load(), 1);
  ASSERT_EQ(headless::Warnings().size(), 1u);
  EXPECT_EQ(headless::Warnings()[0],
            "Too many total errors : 1000.\n\nLogging is now turned off.\n\n"
            "You should quit Sonivar and see file\n\n'" + svLogPath() + "'.");
}

struct BurstCase {
  const char* name;
  uint32_t start;  // clock at the first entry
  uint32_t step;   // ms between entries
  bool burst;      // 100 entries make a burst
};
// GoogleTest finds this overload by the argument's type and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.name; }

class LogBurstTest : public LogTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(LogBurstTest, HundredEntriesWithinTheWindow) {
  const BurstCase& c = GetParam();
  // Flag value 4 applies the burst limit alone: 100 entries within 3 seconds.
  SetLogSettings(4, 1000, 100, 3);
  g_now = c.start;
  g_step = c.step;
  LogMany(100);

  EXPECT_EQ(LogCount("Too many errors : 100 in less than 3 seconds"), c.burst ? 1 : 0);
  EXPECT_EQ(g_stopall.load(), c.burst ? 1 : 0);
  ASSERT_EQ(headless::Warnings().size(), c.burst ? 1u : 0u);
  if (c.burst) {
    EXPECT_EQ(headless::Warnings()[0], "Too many errors : 100 in less than 3 seconds.\n\nSee file '" +
                                           svLogPath() + "'.");
    EXPECT_NE(LogLines()[99].find("LogTest entry 100"), std::string::npos);  // entry before the limit line
  }
  // Either way counting starts again, with a new window from the next entry.
  EXPECT_EQ(svLogCountersForTest().burst, 0);
  // TestClock returns the value before its step, so the next entry reads exactly this one. From
  // 5000 the deadline is 8000; near the top of the range the unsigned sum wraps, as the logger's
  // deadline must.
  uint32_t next = g_now.load();
  svLog("LogTest after");
  LogCounters after = svLogCountersForTest();
  EXPECT_EQ(after.burst, 1);
  EXPECT_EQ(after.deadline, next + 3000u);
}

// The wrap cases start at 4294966295, so the deadline wraps to 1999. At 30 ms a step the hundredth
// entry reads 1969, still inside; at 31 ms it reads 2068, outside. In the last case the clock
// stays at 4294967285 while the deadline is 2989, so a plain "now > deadline" test would wrongly
// end the window.
INSTANTIATE_TEST_SUITE_P(
    Windows, LogBurstTest,
    ::testing::Values(BurstCase{"SameMillisecond", 5000, 0, true},
                      BurstCase{"JustInside", 5000, 30, true},      // 99 x 30 = 2970 ms
                      BurstCase{"JustOutside", 5000, 31, false},    // 99 x 31 = 3069 ms
                      BurstCase{"InsideAcrossWrap", 0xFFFFFFFFu - 1000, 30, true},
                      BurstCase{"OutsideAcrossWrap", 0xFFFFFFFFu - 1000, 31, false},
                      BurstCase{"DeadlineBeyondWrap", 0xFFFFFFFFu - 10, 0, true}),
    [](const ::testing::TestParamInfo<BurstCase>& info) { return std::string(info.param.name); });

TEST_F(LogTest, EntryReachingTheTotalLimitIsNotCountedForTheBurst) {
  // Both limits are on and both stand at 100, so the hundredth entry could set off either one.
  SetLogSettings(6, 100, 100, 3);
  LogMany(100);  // all in the same millisecond

  EXPECT_EQ(LogCount("Too many total errors : 100"), 1);
  // "Too many errors" does not occur within "Too many total errors", so this looks for the burst
  // line alone.
  EXPECT_EQ(LogCount("Too many errors"), 0);
  EXPECT_EQ(svLogCountersForTest().burst, 99);
  EXPECT_EQ(headless::Warnings().size(), 1u);
}

TEST_F(LogTest, LoggingOffWritesNothingButClearStillDeletes) {
  svLog("LogTest before");
  ASSERT_TRUE(LogFileExists());
  svLogSetLogging(false);
  EXPECT_EQ(g_sets.logflags & 1, 1);
  EXPECT_EQ(g_logoff.load(), 1);
  svLog("LogTest while off");
  EXPECT_EQ(LogLines().size(), 1u);

  svLogClear();
  EXPECT_FALSE(LogFileExists());
  svLog("LogTest still off");
  EXPECT_FALSE(LogFileExists());
  EXPECT_EQ(svLogCountersForTest().total, 0);

  svLogSetLogging(true);
  // Switching off set bit 0 and made the flags 7; switching on clears that bit only, and the two
  // limit bits survive.
  EXPECT_EQ(g_sets.logflags, 6);
  svLog("LogTest on again");
  EXPECT_EQ(LogLines().size(), 1u);
  EXPECT_TRUE(headless::Warnings().empty());
}

TEST_F(LogTest, BitZeroAloneKeepsLoggingOffWithoutTheRunFlag) {
  // Only the settings change here: g_logoff is still 0 from SetUp, so the entry is dropped on
  // account of bit 0.
  SetLogSettings(7, 1000, 100, 3);
  svLog("LogTest dropped");
  EXPECT_FALSE(LogFileExists());
}

TEST_F(LogTest, ResetForPlayRestartsTheBurstAndKeepsTheTotal) {
  LogMany(10);
  // Sets both run flags by hand, as reaching the total limit would.
  g_stopall = 1;
  g_logoff = 1;
  svLogResetForPlay();
  EXPECT_EQ(g_logoff.load(), 0);
  EXPECT_EQ(g_stopall.load(), 0);
  LogCounters c = svLogCountersForTest();
  EXPECT_EQ(c.total, 10);
  EXPECT_EQ(c.burst, 0);

  // With bit 0 set in the settings, the same reset has to raise g_logoff instead of clearing it.
  SetLogSettings(7, 1000, 100, 3);
  svLogResetForPlay();
  EXPECT_EQ(g_logoff.load(), 1);
}

TEST_F(LogTest, ClearResetsBothCounters) {
  LogMany(5);
  svLogClear();
  LogCounters c = svLogCountersForTest();
  EXPECT_EQ(c.total, 0);
  EXPECT_EQ(c.burst, 0);
  svLogClear();  // no file: nothing to warn about
  EXPECT_TRUE(headless::Warnings().empty());
}

TEST_F(LogTest, OwnFailuresGoToTheWarningBox) {
  // The parent folder does not exist, so opening the file fails while the lock, still in the good
  // folder, works. Once the lock folder is missing as well, the second entry fails at the lock and
  // adds two messages but no further open failure.
  svLogSetPath(home_ / "missing/svLog.txt");
  svLog("LogTest lost");
  svLocksSetDir(home_ / "missing");
  svLog("LogTest lost too");
  std::vector<std::string> expected = {
      "svLog failed to open logfile '" + home_ / "missing/svLog.txt" + "'",
      "svNamedLock 'svloglock' svNamedSemaphoreOpen failed",
      "svLog svNamedLock failed",
  };
  EXPECT_EQ(headless::Warnings(), expected);
}

TEST_F(LogTest, NoPathDropsEntriesQuietly) {
  svLogSetPath("");
  svLog("LogTest before the home folder is known");
  EXPECT_TRUE(headless::Warnings().empty());
}

TEST_F(LogTest, ViewOpensTheViewerOrSaysThereIsNoLog) {
  EXPECT_EQ(svLogView(), 1);
  ASSERT_EQ(headless::Warnings().size(), 1u);
  EXPECT_EQ(headless::Warnings()[0],
            "No log file '" + svLogPath() + "'\n\nNo errors have been logged.");

  headless::SetWindow(WINDOWMAIN, true);
  svLog("LogTest something");
  EXPECT_EQ(svLogView(), 0);
  EXPECT_EQ(headless::CallsNamed("svViewLog").size(), 1u);
  EXPECT_TRUE(WindowExists(WINDOWLOG));
  EXPECT_EQ(svLogView(), 0);  // already open: nothing more
  EXPECT_EQ(headless::CallsNamed("svViewLog").size(), 1u);
}

TEST_F(LogTest, TwoProcessesWriteWholeLinesWithTheirOwnNumbers) {
  SetLogSettings(0, 1000, 100, 3);  // no limits: the entries come as fast as they can
  constexpr int kLines = 300;
  Pipe go;
  std::vector<pid_t> children;
  for (int instance = 2; instance <= 3; ++instance) {
    children.push_back(ForkChild([&go, instance] {
      svLogSetInstance(instance);
      // Each child blocks here until it has read one byte, so neither writes before the parent's
      // sends below, one for each child.
      if (!go.Receive()) return 1;
      // Instance 2 gets 200 times 'c' and instance 3 gets 250 times 'd', the two fillers the
      // pattern below accepts. A line mixed from both processes cannot match.
      std::string filler(100 + 50 * instance, static_cast<char>('a' + instance));
      for (int i = 0; i < kLines; ++i) svLog("child %d line %d %s", instance, i, filler.c_str());
      return 0;
    }));
  }
  go.Send();
  go.Send();
  // Both children must have ended before the file is read, or the counts could come up short.
  for (pid_t pid : children) EXPECT_EQ(WaitChild(pid), 0);

  std::regex line(R"(([23]) \d\d:\d\d:\d\d child ([23]) line (\d+) (c{200}|d{250}))");
  // Indexed by instance number, so elements 0 and 1 stay unused.
  int counts[4] = {};
  int next[4] = {};
  for (const std::string& text : LogLines()) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, line)) << text.substr(0, 80);
    int instance = std::stoi(m[1]);
    EXPECT_EQ(instance, std::stoi(m[2]));
    EXPECT_EQ(std::stoi(m[3]), next[instance]++);  // each process's lines in its order
    ++counts[instance];
  }
  EXPECT_EQ(counts[2], kLines);
  EXPECT_EQ(counts[3], kLines);
}

}  // namespace

// Entries outside the burst count for the total only; they never make a burst.
TEST_F(LogTest, EntriesNotInTheBurstCountForTheTotalOnly) {
  // Both limits are on, and 150 entries in one millisecond would pass the burst count of 100 if
  // they counted for it.
  SetLogSettings(6, 1000, 100, 3);
  for (int i = 0; i < 150; ++i) svLogNotInBurst("LogTest capped %d", i);
  EXPECT_EQ(LogCount("LogTest capped"), 150);
  EXPECT_EQ(LogCount("Too many"), 0);
  EXPECT_EQ(g_stopall.load(), 0);
  LogCounters c = svLogCountersForTest();
  EXPECT_EQ(c.burst, 0);
  EXPECT_EQ(c.total, 150);
}

// A thread's held entries: written in order on release, handed back unwritten on take,
// and other threads log as ever meanwhile.
TEST_F(LogTest, HeldEntriesAreWrittenOnReleaseOrHandedBack) {
  svLogHold();
  svLog("LogTest held %d", 1);
  svLog("LogTest held %d", 2);
  std::thread([] { svLog("LogTest other thread"); }).join();
  EXPECT_EQ(LogCount("LogTest held"), 0);
  EXPECT_EQ(LogCount("LogTest other thread"), 1);
  svLogRelease();
  std::vector<std::string> lines = LogLines();
  // The other thread's entry comes first, because the held ones reach the file only at the
  // release.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].find("LogTest held 1"), std::string::npos);
  EXPECT_NE(lines[2].find("LogTest held 2"), std::string::npos);
  svLog("LogTest after release");  // holding has stopped
  EXPECT_EQ(LogCount("LogTest after release"), 1);

  svLogHold();
  svLog("LogTest taken");
  // Taking returns the bare message, without instance number or time, and also ends the hold.
  EXPECT_EQ(svLogTakeHeld(), std::vector<std::string>{"LogTest taken"});
  EXPECT_EQ(LogCount("LogTest taken"), 0);
  EXPECT_TRUE(svLogTakeHeld().empty());
  svLogRelease();  // not holding: nothing
  EXPECT_EQ(LogLines().size(), 4u);

  // No more than 64 are held: the 65th writes them all, in order, and holding stops.
  svLogClear();
  svLogHold();
  LogMany(64);
  EXPECT_FALSE(LogFileExists());
  // LogMany counts from 1 again, so the 65th entry is "LogTest entry 1" at index 64. The 66th is
  // written directly.
  LogMany(2);
  lines = LogLines();
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_NE(lines[64].find("LogTest entry 1"), std::string::npos);
  EXPECT_TRUE(svLogTakeHeld().empty());
}

// A silence drops its own thread's entries, held ones included, without counting them;
// it nests, and other threads log as ever.
TEST_F(LogTest, SilencedEntriesAreDroppedUncounted) {
  svLogHold();
  svLog("LogTest held before");
  {
    const LogSilence outer;
    {
      const LogSilence inner;
      svLog("LogTest silenced %d", 1);
    }
    // The inner silence has ended, but the outer one still covers this thread.
    svLog("LogTest silenced %d", 2);
    std::thread([] { svLog("LogTest other thread"); }).join();
  }
  EXPECT_EQ(svLogTakeHeld(), std::vector<std::string>{"LogTest held before"});
  svLog("LogTest after");
  EXPECT_EQ(LogCount("LogTest silenced"), 0);
  EXPECT_EQ(LogCount("LogTest other thread"), 1);
  EXPECT_EQ(LogCount("LogTest after"), 1);
  const LogCounters c = svLogCountersForTest();
  // The two are the other thread's entry and the last one; the entry that was held and then taken
  // is not counted either.
  EXPECT_EQ(c.total, 2);
  EXPECT_EQ(c.burst, 2);
}
