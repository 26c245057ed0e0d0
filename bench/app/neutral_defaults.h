// The default settings file of a home where the program takes its songs' samples as they
// are (no equalizer, limiter or effects, full volume, MPEG songs at 0 dB): made by a first
// start of the program's engine in this process, on the headless screen.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/app/program_run.h"
#include "engine/startup.h"
#include "platform/app_paths.h"
#include "settings/default_settings.h"
#include "settings/settings_record.h"
#include "support/headless_access.h"
#include "support/neutral_playback.h"

namespace bench {

// Starts the engine with dir as its home, saves the neutral defaults there and shuts the
// engine down; setup->defaults gets the file's path and setup->defaultsrel its place in
// a home. False on failure.
inline bool MakeNeutralDefaults(const std::string& dir, ProgramSetup* setup) {
  // The engine's start needs no bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  setenv("SONIVAR_HOME", dir.c_str(), 1);
  static char prog[] = "sonivar";
  static char* args[] = {prog, nullptr};
  g_argc = 1;
  g_argv = args;
  headless::Reset();
  if (OnInit_() != 1) return false;
  SetNeutralPlayback(&g_sets);
  // MPEG songs too: no automatic limiter, and their level at 0 dB (the factory level
  // raises them by 4 dB).
  g_sets.limitermode = 0;
  g_sets.limiterlevel = 32;
  const int err = SaveSettingsAsDefault();
  setup->defaults = g_defaultsetspath;
  svShutdown();
  unsetenv("SONIVAR_HOME");
  if (err != 0) return false;
  setup->defaultsrel = std::filesystem::relative(setup->defaults, dir).string();
  return true;
}

}  // namespace bench
