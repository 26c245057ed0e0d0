/*
 * Keeps the conversion's job count in a small text file. Loading resets the record, then hands
 * each key and value to a callback that accepts or refuses it; saving writes the same key back.
 */
#include "settings/convert_settings.h"

#include <cstdio>
#include <string_view>
#include <thread>

#include "platform/app_paths.h"
#include "platform/text_fields.h"
#include "settings/key_value_file.h"

ConvertSettings g_conversion;

std::string ConvertSettingsPath() {
  return g_settingsdir.empty() ? std::string() : g_settingsdir + "/svconvert.txt";
}

int LoadConvertSettings(const std::string& path, ConvertSettings* settings) {
  *settings = ConvertSettings{};
  return ReadKeyValueFile(path, "LoadConvertSettings",
                          [settings](std::string_view key, std::string_view value) {
                            int n = 0;
                            // Text that is no whole number, or a count outside 0..64, is refused
                            // before the assignment, so the earlier value stays.
                            if (key != "jobs" || !ParseWhole(value, &n) || n < 0 || n > kConvertJobsMax)
                              return false;
                            settings->jobs = n;
                            return true;
                          });
}

int SaveConvertSettings(const std::string& path, const ConvertSettings& settings) {
  return WriteKeyValueFile(path, "SaveConvertSettings", [&settings](std::FILE* f) {
    std::fprintf(f, "jobs=%d\n", settings.jobs);
  });
}

int ConvertJobsInUse(const ConvertSettings& settings) {
  if (settings.jobs > 0) return settings.jobs;
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the core count is unknown; one job then still runs.
  return cores > 0 ? static_cast<int>(cores) : 1;
}
