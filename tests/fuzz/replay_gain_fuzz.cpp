// Fuzz target: the ReplayGain tags of a song in memory, read as each tagged format in
// turn, and the ReplayGain settings file made of the same bytes.
#include <span>
#include <string>

#include "decoders/replay_gain.h"
#include "fuzz/fuzz_env.h"
#include "settings/replay_gain_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzHome::Get();
  FuzzHome::ResetSettingsForFuzz();
  svLogClear();
  const std::span<const unsigned char> bytes(data, size);
  for (const char* name : {"song.mp3", "song.flac", "song.ogg", "song.m4a", "song.wma",
                           "song.wav", "song.aif"}) {
    ReplayGainInfo info;
    if (ReadReplayGain(name, bytes, &info)) ReplayGainInfoLine(info);
  }
  const std::string path = ReplayGainSettingsPath();
  FuzzWriteFile(path, data, size);
  ReplayGainSettings settings;
  LoadReplayGainSettings(path, &settings);
  return 0;
}
