// The ReplayGain settings: the mode, the preamp, prevent clipping and whether file
// output gets the gain too. They live outside the settings record (whose layout is a
// file format) in a text file of their own in the instance's settings folder,
// "svreplaygain.txt", one key=value line each:
//
//   mode=off|track|album|auto
//   preamp=<dB, -15..15>
//   preventclipping=0|1
//   fileoutput=0|1
//
// A line that is not one of these (an unknown key, a bad value) is logged and skipped;
// the setting keeps its value. GUI thread.
#pragma once

#include <string>

enum ReplayGainMode : int {
  kReplayGainOff = 0,
  kReplayGainTrack = 1,
  kReplayGainAlbum = 2,
  kReplayGainAuto = 3,  // album gain in list order, track gain in Random
};

inline constexpr double kReplayGainPreampMin = -15.0;
inline constexpr double kReplayGainPreampMax = 15.0;

struct ReplayGainSettings {
  int mode = kReplayGainOff;
  double preamp_db = 0.0;
  bool prevent_clipping = true;
  bool apply_to_file_output = false;

  bool operator==(const ReplayGainSettings&) const = default;
};

// The program's ReplayGain settings (GUI thread; the player reads them there when it
// starts a song).
extern ReplayGainSettings g_replaygain;

// The file's path in the instance settings folder ("" before the folders are known).
std::string ReplayGainSettingsPath();

// Reads the file at path into *settings, starting from the defaults. A missing file
// leaves the defaults and returns 0; 1 when the file exists but cannot be read.
int LoadReplayGainSettings(const std::string& path, ReplayGainSettings* settings);
// Writes settings to path (replacing the file). 0, or 1 after one log line.
int SaveReplayGainSettings(const std::string& path, const ReplayGainSettings& settings);
