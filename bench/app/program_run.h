// One run of the real program for a benchmark: the built sonivar started with songs on
// its command line, hermetic (a fresh home holding the given default settings file, no
// session or system bus, no user configuration, the given X display), its sound going
// into SDL's disk driver and read through a CapturePipe; it runs until the device
// streams show what the caller waits for (bounded), then gets SIGTERM, which the program
// answers as its Quit command does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench/app/capture_pipe.h"

namespace bench {

struct ProgramSetup {
  std::string program;      // the sonivar executable
  std::string display;      // ":N"
  std::string defaults;     // a default settings file to give each run's home
  std::string defaultsrel;  // where it goes in a home (relative path)
};

struct ProgramRun {
  std::vector<DeviceStream> streams;
  bool done = false;      // the streams showed what was waited for
  bool inorder = false;   // the program ended on SIGTERM with exit status 0
  std::string end;        // how it ended, when not in order
  std::string output;     // the last lines of its output and log, when not in order
};

using StreamsDone = std::function<bool(const std::vector<DeviceStream>&)>;

// Makes home a run's home: the folders the environment below names, and the setup's
// default settings file in its place. False when they cannot be made.
bool PrepareHome(const ProgramSetup& setup, const std::string& home);

// The caller's environment (sanitizer options, PATH, the disk driver's delay) with
// everything that could reach the user's session, settings or sound replaced by the
// run's own in home. display "": no display at all (DISPLAY and WAYLAND_DISPLAY
// removed); capture "": no sound device (SDL's dummy driver), else the disk driver's file.
std::vector<std::string> ProgramEnvironment(const std::string& home, const std::string& display,
                                            const std::string& capture);

// Runs the program with items in a new home folder home: waits up to waitms for
// done(streams) (looked at every 20 ms), then sends SIGTERM and waits up to quitms for
// the program's end (then SIGKILL).
ProgramRun RunProgram(const ProgramSetup& setup, const std::string& home,
                      const std::vector<std::string>& items, const StreamsDone& done,
                      int waitms, int quitms);

}  // namespace bench
