// Fuzz target: a list's settings file (play marks and the settings record) loaded for a
// list of as many songs as the input's size suggests (or three, for a fifth of the
// sizes, so ill-sized files come up as well), then the same bytes read as a default
// settings file.
#include "platform/app_paths.h"
#include "fuzz/fuzz_env.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzHome& home = FuzzHome::Get();
  FuzzHome::ResetSettingsForFuzz();
  svLogClear();
  const std::string list = home / "svsonglists/fuzz.svf";
  FuzzWriteFile(list, reinterpret_cast<const uint8_t*>("/nowhere/a.wav\n"), 15);
  std::snprintf(g_songlistpath, sizeof g_songlistpath, "%s", list.c_str());
  g_lastloadedpath.clear();
  if (SetSettingsPath() != 0) return 0;
  const size_t record = sizeof(Settings);
  g_nsongs = size % 5 == 0 || size < record ? 3 : static_cast<int32_t>((size - record) / 2);
  if (g_nsongs > 100000) g_nsongs = 100000;
  FuzzWriteFile(g_settingspath, data, size);
  LoadSettings();
  ValidateSettings();
  Settings tail;
  FuzzWriteFile(g_defaultsetspath, data, size);
  if (ReadSettingsTail(g_defaultsetspath, &tail) == kTailRead) ValidateRecord(&tail);
  g_songlistpath[0] = '\0';
  g_nsongs = 0;
  return 0;
}
