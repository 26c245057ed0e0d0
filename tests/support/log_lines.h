// A text file's lines; the log file's lines as they stand (instance and time in front),
// and how many of them hold a text.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "platform/log.h"

// The lines of the file at path (none when it cannot be read).
inline std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> LogLines() { return FileLines(svLogPath()); }

// Number of log lines that contain text.
inline int LogCount(const std::string& text) {
  int n = 0;
  for (const std::string& line : LogLines()) n += line.find(text) != std::string::npos;
  return n;
}

inline bool LogHas(const std::string& text) { return LogCount(text) > 0; }

// The messages logged so far, without the instance and time in front.
inline std::vector<std::string> LogMessages() {
  std::vector<std::string> out;
  std::ifstream in(svLogPath());
  for (std::string line; std::getline(in, line);) {
    size_t a = line.find(' ');
    size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    out.push_back(b == std::string::npos ? line : line.substr(b + 1));
  }
  return out;
}
