#include "settings/default_settings.h"

#include <cstring>

#include "settings/settings_record.h"

// Until the settings files arrive, the factory values are the main window's geometry
// and the version: enough for the startup to place its window.
int FactorySettings() {
  g_sets = Settings{};
  for (int s = 0; s < 2; ++s) {
    g_sets.mainx[s] = 1;
    g_sets.mainy[s] = 42;
    g_sets.mainw[s] = 312;
    g_sets.mainh[s] = s == 0 ? 336 : 124;
  }
  g_sets.looplist = 1;
  g_sets.logflags = 6;
  g_sets.logmaxtotal = 1000;
  g_sets.logburstcount = 100;
  g_sets.logburstseconds = 3;
  g_sets.multipleinstances = 1;
  g_sets.usekeyboard = 1;
  g_sets.usemousewheel = 1;
  std::memcpy(g_sets.version, kSettingsVersion, sizeof kSettingsVersion);
  return 0;
}

int LoadDefaultSettings() { return FactorySettings(); }
