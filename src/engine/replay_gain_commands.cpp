/*
 * Keeps the ReplayGain settings in g_replaygain and turns them into the factor a song plays at.
 * Each setter changes the record and then saves it, and those with a menu item also refresh the
 * checks. The gain functions first ask PlayerGainUsesTags whether tags matter, then look up the
 * song's values and pass them to Factor. They differ in whether the tags are read here or handed
 * in, and in where the rules come from.
 */
#include "engine/replay_gain_commands.h"

#include <algorithm>
#include <cmath>

#include "core/song_types.h"
#include "decoders/replay_gain.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/replay_gain_settings.h"
#include "settings/settings_record.h"

namespace {

void Save() {
  const std::string path = ReplayGainSettingsPath();
  // Without a path the change lasts only in memory.
  if (!path.empty()) SaveReplayGainSettings(path, g_replaygain);
}

}  // namespace

void LoadReplayGain() {
  const std::string path = ReplayGainSettingsPath();
  // A failed load resets the whole record, so no partly read values stay.
  if (path.empty() || LoadReplayGainSettings(path, &g_replaygain) != 0)
    g_replaygain = ReplayGainSettings{};
}

void ShowReplayGainChecks() {
  const int mode = g_replaygain.mode;
  MenuCheck(MENU_SETTINGS, MENU_REPLAYGAIN_OFF, mode == kReplayGainOff);
  MenuCheck(MENU_SETTINGS, MENU_REPLAYGAIN_TRACK, mode == kReplayGainTrack);
  MenuCheck(MENU_SETTINGS, MENU_REPLAYGAIN_ALBUM, mode == kReplayGainAlbum);
  MenuCheck(MENU_SETTINGS, MENU_REPLAYGAIN_AUTO, mode == kReplayGainAuto);
  MenuCheck(MENU_SETTINGS, MENU_REPLAYGAIN_CLIP, g_replaygain.prevent_clipping);
}

void SetReplayGainMode(int mode) {
  // An unknown mode turns ReplayGain off.
  if (mode < kReplayGainOff || mode > kReplayGainAuto) mode = kReplayGainOff;
  g_replaygain.mode = mode;
  ShowReplayGainChecks();
  Save();
}

void SetPreventClipping(int on) {
  g_replaygain.prevent_clipping = on != 0;
  ShowReplayGainChecks();
  Save();
}

void SetReplayGainPreamp(double db) {
  // A preamp of 20 is held to the upper limit, but NaN or infinity becomes 0 dB, since clamping
  // would let NaN through.
  g_replaygain.preamp_db =
      std::isfinite(db) ? std::clamp(db, kReplayGainPreampMin, kReplayGainPreampMax) : 0.0;
  Save();
}

void SetReplayGainFileOutput(int on) {
  g_replaygain.apply_to_file_output = on != 0;
  Save();
}

namespace {

// The factor of the values found (none: 1.0).
double Factor(ReplayGainSource source, const ReplayGainInfo& info, const PlayerGainRules& rules) {
  if (source == ReplayGainSource::kNone) return 1.0;
  return ReplayGainFactor(info, rules.settings, rules.random);
}

PlayerGainRules RulesTo(bool tofile) {
  // The settings are copied, so a later change in the menu does not touch rules already handed to
  // a thread.
  return PlayerGainRules{g_replaygain, g_sets.random != 0, tofile};
}

double SongGain(const char* path, std::span<const unsigned char> bytes, bool tofile) {
  const PlayerGainRules rules = RulesTo(tofile);
  // Leaving here saves reading the tags of a song that plays unchanged anyway.
  if (!PlayerGainUsesTags(path, rules)) return 1.0;
  ReplayGainInfo info;
  const ReplayGainSource source = SongReplayGain(path, bytes, &info);
  return Factor(source, info, rules);
}

}  // namespace

PlayerGainRules PlayerGainRulesNow() { return RulesTo(g_sets.output != 0); }

bool PlayerGainUsesTags(const char* path, const PlayerGainRules& rules) {
  if (rules.settings.mode == kReplayGainOff) return false;
  if (rules.tofile && !rules.settings.apply_to_file_output) return false;
  return GetSongType(path) != kSongTypeCda;
}

double PlayerSongGain(const char* path, std::span<const unsigned char> bytes) {
  return SongGain(path, bytes, g_sets.output != 0);
}

double PlayerSongGainOf(const char* path, const ReplayGainInfo& tags,
                        const PlayerGainRules& rules) {
  // Only the rules passed in are used, not g_replaygain or g_sets, which the GUI thread may be
  // changing meanwhile.
  if (!PlayerGainUsesTags(path, rules)) return 1.0;
  ReplayGainInfo info;
  const ReplayGainSource source = SongReplayGainOf(path, tags, &info);
  return Factor(source, info, rules);
}

// The output counts as a file here even while the player itself plays to the sound device.
double FileOutputSongGain(const char* path) { return SongGain(path, {}, true); }
