/*
 * Runs one program under test from start to reaped exit and reports what its sound device
 * received. RunProgram fills the home, opens the capture pipe, starts the child with the built
 * environment, polls the streams until the caller's condition holds, then stops the child and
 * collects the results. The home path ties these steps together: settings, runtime folder, pipe,
 * output and log all lie below it. Failures before the start return early with only the end text
 * set.
 */
#include "bench/app/program_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "bench/run_tool.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

// Waits up to ms for pid to end; true with its wait status when it did.
bool WaitEnd(pid_t pid, int ms, int* status) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < deadline) {
    // waitpid gives 0 while the child still runs and -1 on an error; both keep the loop going
    // until the deadline, and status is set only once the child is reaped.
    if (waitpid(pid, status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string LastLines(const std::string& path, std::size_t n) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string text;
  // The size is compared before subtracting because the unsigned difference would wrap: 25 lines
  // with n 20 start at index 5, 8 lines start at 0. A file that cannot be opened gives an empty
  // text.
  for (std::size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i)
    text += "  " + lines[i] + "\n";
  return text;
}

}  // namespace

std::vector<std::string> ProgramEnvironment(const std::string& home, const std::string& display,
                                            const std::string& capture) {
  const std::vector<std::pair<std::string, std::string>> own = {
      {"SONIVAR_HOME", home},
      {"HOME", home + "/user"},
      {"XDG_CONFIG_HOME", home + "/user/.config"},
      {"XDG_DATA_HOME", home + "/user/.local/share"},
      {"XDG_CACHE_HOME", home + "/user/.cache"},
      {"XDG_STATE_HOME", home + "/user/.local/state"},
      {"XDG_RUNTIME_DIR", home + "/run"},
      {"GDK_BACKEND", "x11"},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"},
      {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent"},
      {"NO_AT_BRIDGE", "1"},
      {"GTK_A11Y", "none"},
      {"GSETTINGS_BACKEND", "memory"},
  };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    const std::string key = v.substr(0, v.find('='));
    // These four are not in own, so they are dropped by name; otherwise an inherited display or
    // sound setting would survive when display or capture is empty.
    const bool replaced = key == "WAYLAND_DISPLAY" || key == "DISPLAY" ||
                          key == "SDL_AUDIODRIVER" || key == "SDL_DISKAUDIOFILE" ||
                          std::any_of(own.begin(), own.end(), [&](const auto& o) { return o.first == key; });
    if (!replaced) env.push_back(v);
  }
  for (const auto& [key, value] : own) env.push_back(key + "=" + value);
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  env.push_back(capture.empty() ? "SDL_AUDIODRIVER=dummy" : "SDL_AUDIODRIVER=disk");
  if (!capture.empty()) env.push_back("SDL_DISKAUDIOFILE=" + capture);
  return env;
}

bool PrepareHome(const ProgramSetup& setup, const std::string& home) {
  std::error_code ec;
  fs::create_directories(fs::path(home) / fs::path(setup.defaultsrel).parent_path(), ec);
  if (!ec) fs::create_directories(home + "/user", ec);
  if (!ec) fs::create_directories(home + "/run", ec);
  if (!ec) fs::permissions(home + "/run", fs::perms::owner_all, fs::perm_options::replace, ec);
  // Without an overwrite option the copy fails when the file already exists, so a home cannot be
  // used for a second run.
  if (!ec) fs::copy_file(setup.defaults, fs::path(home) / setup.defaultsrel, ec);
  return !ec;
}

ProgramRun RunProgram(const ProgramSetup& setup, const std::string& home,
                      const std::vector<std::string>& items, const StreamsDone& done,
                      int waitms, int quitms) {
  ProgramRun run;
  if (!PrepareHome(setup, home)) {
    run.end = "the home folder could not be made";
    return run;
  }
  const std::string capture = home + "/device.fifo";
  CapturePipe pipe;
  if (!pipe.Start(capture)) {
    run.end = "the capture pipe could not be made";
    return run;
  }
  const std::vector<std::string> env = ProgramEnvironment(home, setup.display, capture);
  std::vector<std::string> args = {setup.program};
  args.insert(args.end(), items.begin(), items.end());
  const std::string out = home + "/out";
  const pid_t pid = Start(args, {&env, out});
  if (pid < 0) {
    run.end = "the program could not be started";
    return run;
  }

  const auto deadline = Clock::now() + std::chrono::milliseconds(waitms);
  bool exited = false;
  int status = 0;
  while (!run.done && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The exit is looked at before the streams, so a program that ends by itself leaves done
    // false.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
    run.done = done(pipe.Streams());
  }
  bool intime = exited;
  // A child already reaped must not be signalled, as its pid may belong to another process by now.
  if (!exited) {
    kill(pid, SIGTERM);
    intime = WaitEnd(pid, quitms, &status);
    if (!intime) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this wait needs no time limit; it also leaves no zombie.
      waitpid(pid, &status, 0);
    }
  }
  run.inorder = !exited && intime && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // The status printed is the raw wait status, not the exit code: on Linux exit code 3 shows as
  // 768. The seconds are whole ones, so 2500 ms reads as 2 s.
  if (exited)
    run.end = "the program ended by itself, wait status " + std::to_string(status);
  else if (!intime)
    run.end = "the program did not end within " + std::to_string(quitms / 1000) +
              " s of SIGTERM (ended by SIGKILL)";
  else if (!run.inorder)
    run.end = "the program ended on SIGTERM with wait status " + std::to_string(status);
  // The program has ended: its pipes are closed, and the reader ends with them.
  pipe.Finish();
  run.streams = pipe.Streams();
  // A run that ended in order but never met the condition gets its output too, though end stays
  // empty.
  if (!run.inorder || !run.done)
    run.output = LastLines(out, 20) + LastLines(home + "/svLog.txt", 10);
  return run;
}

}  // namespace bench
