/*
 * Runs the settings and window-size menu commands. The settings commands load or save between
 * ControlsBusy and ControlsIdle, and those that load then refresh the controls and the sound
 * settings. The size commands use no such bracket: they pick a source file and pass it on with the
 * Shift rule.
 */
#include "engine/settings_commands.h"

#include <string>

#include "core/player_state.h"
#include "core/status.h"
#include "engine/controls_busy.h"
#include "engine/displays.h"
#include "platform/app_paths.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "screen/widget_access.h"
#include "settings/default_settings.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"

namespace {

// The menu commands' common end: every display follows the new settings.
void ApplyNewSettings() {
  RefreshAllControls();
  ApplySoundSettings();
}

}  // namespace

void OnMenuFactorySettings() {
  ControlsBusy();
  FactorySettings();
  ApplyNewSettings();
  ControlsIdle();
}

void OnMenuDefaultSettings() {
  ControlsBusy();
  LoadDefaultSettings();
  ApplyNewSettings();
  ControlsIdle();
}

void OnMenuSaveSettingsAsDefault() {
  ControlsBusy();
  // Tested left to right: any answer but Yes skips the save, and the status text needs a save that
  // returned 0 with nothing playing.
  if (ShowMessage("Really save current settings as Default settings ?", "NEW DEFAULT SETTINGS",
                  SV_YES_NO | SV_ICON_QUESTION) == SV_YES &&
      SaveSettingsAsDefault() == 0 && g_playing == 0)
    SetStatus("Settings saved");
  ControlsIdle();
}

void OnMenuSaveSettings() {
  if (g_songlistpath[0] == '\0') {
    // Called before ControlsBusy, because that handler opens and closes its own bracket.
    OnMenuSaveSettingsAsDefault();
    return;
  }
  ControlsBusy();
  g_savedsets = g_sets;
  if (SaveSettings() == 0 && g_playing == 0) SetStatus("Settings saved");
  ControlsIdle();
}

void OnMenuSavedSettings() {
  ControlsBusy();
  g_lastloadedpath.clear();
  LoadSettings();
  RefreshAllControls();
  ApplySoundSettings();
  ControlsIdle();
}

void OnMenuAltSizes(int on, ShiftRule rule) { UseSizeSet(on != 0 ? 1 : 0, rule); }
void OnMenuAltSizes(int on) { OnMenuAltSizes(on, ShiftRule::kApply); }
void OnMenuSavedSize() { OnMenuSavedSize(ShiftRule::kApply); }
void OnMenuDefaultSize() { OnMenuDefaultSize(ShiftRule::kApply); }

void OnMenuSavedSize(ShiftRule rule) {
  // Existence alone decides the source: if the list's file exists but reading it fails, the
  // default file and the factory sizes are not tried.
  if (g_songlistpath[0] != '\0' && !g_settingspath.empty() && svFileExists(g_settingspath.c_str())) {
    SizesFromSettingsFile(g_settingspath, "OnMenuSavedSize", rule);
  } else if (!g_defaultsetspath.empty() && svFileExists(g_defaultsetspath.c_str())) {
    SizesFromSettingsFile(g_defaultsetspath, "OnMenuSavedSize", rule);
  } else {
    OnMenuFactorySize();
  }
}

void OnMenuDefaultSize(ShiftRule rule) {
  // Unlike OnMenuSavedSize there is no fallback: without the file the sizes stay as they are.
  if (g_defaultsetspath.empty() || !svFileExists(g_defaultsetspath.c_str())) {
    svLog("OnMenuDefaultSize file does not exist '%s'", g_defaultsetspath.c_str());
    return;
  }
  SizesFromSettingsFile(g_defaultsetspath, "OnMenuDefaultSize", rule);
}

void OnMenuFactorySize() { FactorySizes(); }
