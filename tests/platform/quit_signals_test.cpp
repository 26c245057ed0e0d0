// The quit signals reach the pipe the GUI thread watches: each of SIGTERM, SIGINT and
// SIGHUP raised in this process is one byte there, and the process goes on.
#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

#include "platform/quit_signals.h"

TEST(QuitSignals, EachSignalIsOneByteOnThePipe) {
  ASSERT_EQ(QuitSignalsInstall(), 0);
  ASSERT_EQ(QuitSignalsInstall(), 0);  // once per process: the same pipe
  ASSERT_GE(QuitSignalsFd(), 0);
  EXPECT_EQ(QuitSignalsTake(), 0);  // nothing waits
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    ASSERT_EQ(raise(signal), 0);  // handled: the test goes on
    pollfd ready{QuitSignalsFd(), POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 0), 1);
    EXPECT_EQ(QuitSignalsTake(), signal);
    EXPECT_EQ(QuitSignalsTake(), 0);
  }
  // Several before the reader comes: the last one is reported, all are taken.
  raise(SIGHUP);
  raise(SIGTERM);
  EXPECT_EQ(QuitSignalsTake(), SIGTERM);
  EXPECT_EQ(QuitSignalsTake(), 0);
}
