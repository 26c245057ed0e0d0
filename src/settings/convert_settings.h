// The conversion settings: how many songs the file output converts at once. They live
// outside the settings record (whose layout is a file format) in a text file of their
// own in the instance's settings folder, "svconvert.txt":
//
//   jobs=<0..kConvertJobsMax>   0: one per core of the machine; 1: one song at a time
//
// A bad line is logged and skipped; the setting keeps its value. GUI thread.
#pragma once

#include <string>

inline constexpr int kConvertJobsMax = 64;

struct ConvertSettings {
  int jobs = 0;

  bool operator==(const ConvertSettings&) const = default;
};

// The program's conversion settings (GUI thread; read there when a conversion starts).
extern ConvertSettings g_conversion;

// The file's path in the instance settings folder ("" before the folders are known).
std::string ConvertSettingsPath();
// Reads the file at path into *settings, starting from the defaults. A missing file
// leaves the defaults and returns 0; 1 when the file exists but cannot be read.
int LoadConvertSettings(const std::string& path, ConvertSettings* settings);
// Writes settings to path (replacing the file). 0, or 1 after one log line.
int SaveConvertSettings(const std::string& path, const ConvertSettings& settings);
// The number of songs converted at once by settings on this machine: jobs, or the
// number of cores for 0; at least 1.
int ConvertJobsInUse(const ConvertSettings& settings);
