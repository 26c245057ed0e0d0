/*
 * Loads and saves the ReplayGain settings as key=value text. Line splitting and the replacing
 * write come from settings/key_value_file.h; Apply turns each pair into a field, and its false
 * makes the reader log the line. Numbers are parsed and printed independently of the locale, so a
 * file reads the same under any language setting.
 */
#include "settings/replay_gain_settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/app_paths.h"
#include "settings/key_value_file.h"

ReplayGainSettings g_replaygain;

namespace {

// Indexed by ReplayGainMode, so the order must follow the enum.
constexpr const char* kModeNames[] = {"off", "track", "album", "auto"};

bool ParseFlag(std::string_view v, bool* out) {
  if (v != "0" && v != "1") return false;
  *out = v == "1";
  return true;
}

bool ParsePreamp(std::string_view v, double* out) {
  // from_chars takes a minus sign but no plus, so "+3.5" is passed on as "3.5".
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  double d = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
  // The end check refuses trailing text such as "3dB", and isfinite refuses NaN, which would pass
  // both range tests.
  if (ec != std::errc{} || end != v.data() + v.size() || !std::isfinite(d) ||
      d < kReplayGainPreampMin || d > kReplayGainPreampMax)
    return false;
  *out = d;
  return true;
}

// Applies one setting; false when it is not a valid one.
bool Apply(std::string_view key, std::string_view value, ReplayGainSettings* s) {
  if (key == "mode") {
    for (int m = kReplayGainOff; m <= kReplayGainAuto; ++m)
      if (value == kModeNames[m]) {
        s->mode = m;
        return true;
      }
    return false;
  }
  if (key == "preamp") return ParsePreamp(value, &s->preamp_db);
  if (key == "preventclipping") return ParseFlag(value, &s->prevent_clipping);
  if (key == "fileoutput") return ParseFlag(value, &s->apply_to_file_output);
  return false;
}

}  // namespace

std::string ReplayGainSettingsPath() {
  return g_settingsdir.empty() ? std::string() : g_settingsdir + "/svreplaygain.txt";
}

int LoadReplayGainSettings(const std::string& path, ReplayGainSettings* settings) {
  *settings = ReplayGainSettings{};
  return ReadKeyValueFile(path, "LoadReplayGainSettings",
                          [settings](std::string_view key, std::string_view value) {
                            return Apply(key, value, settings);
                          });
}

int SaveReplayGainSettings(const std::string& path, const ReplayGainSettings& settings) {
  // The mode indexes kModeNames below, so a value outside 0..3 is saved as off.
  const int mode = settings.mode >= kReplayGainOff && settings.mode <= kReplayGainAuto
                       ? settings.mode
                       : kReplayGainOff;
  // The preamp through to_chars: the toolkit's locale must not turn its point into a comma.
  char preamp[32];
  // One byte is kept back for the terminator. Two decimals are written, so -3.456 is saved as
  // -3.46.
  auto [end, ec] = std::to_chars(preamp, preamp + sizeof preamp - 1, settings.preamp_db,
                                 std::chars_format::fixed, 2);
  *(ec == std::errc{} ? end : preamp) = '\0';
  return WriteKeyValueFile(path, "SaveReplayGainSettings", [&](std::FILE* f) {
    std::fprintf(f, "mode=%s\npreamp=%s\npreventclipping=%d\nfileoutput=%d\n",
                 kModeNames[mode], preamp, settings.prevent_clipping ? 1 : 0,
                 settings.apply_to_file_output ? 1 : 0);
  });
}
