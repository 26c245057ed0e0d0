// Starting the reference tool of a benchmark: argv run as a child process, waited for.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// Runs args (args[0] looked up on PATH); true when it exited with 0.
inline bool Run(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
