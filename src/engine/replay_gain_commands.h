// The ReplayGain commands of the Settings menu (the mode and prevent clipping), the
// settings file's load at startup, and the gain factor the player gives each song.
// GUI thread, but for PlayerSongGainOf with rules of its own (any thread).
#pragma once

#include <span>

#include "settings/replay_gain_settings.h"

struct ReplayGainInfo;

// Reads the instance's ReplayGain settings file (defaults when it is missing).
void LoadReplayGain();
// The Settings menu's ReplayGain items: mode kReplayGainOff..kReplayGainAuto (the
// checked item follows) and Prevent Clipping. Each change is written to the file.
void SetReplayGainMode(int mode);
void SetPreventClipping(int on);
// The Advanced Settings window's ReplayGain controls: the preamp in dB (held to
// -15..15) and whether file output gets the gain. Each change is written to the file.
void SetReplayGainPreamp(double db);
void SetReplayGainFileOutput(int on);
// The menu checks from the settings as they are.
void ShowReplayGainChecks();

// The gain factor of the song at path for the player, from its tags (read from bytes
// when not empty, else from the file) or else the loudness scan's entry of it, and the
// settings: 1.0 with ReplayGain off, for output to a file unless "apply to file output"
// is on, for a CD track and for a song with neither.
double PlayerSongGain(const char* path, std::span<const unsigned char> bytes);
// What a song's gain for the player depends on besides the song: the ReplayGain
// settings, the play order and whether the output is a file, as they are when the song
// starts; taken on the GUI thread and handed to the thread that reads the song's tags.
struct PlayerGainRules {
  ReplayGainSettings settings;
  bool random = false;
  bool tofile = false;
};
PlayerGainRules PlayerGainRulesNow();
// False when the song at path plays unchanged by rules whatever its tags say (the mode
// off, a file output the gain does not apply to, a CD track): its tags are not needed
// for its gain. Any thread.
bool PlayerGainUsesTags(const char* path, const PlayerGainRules& rules);
// The gain factor, by rules, of a song whose tags were read already: tags, the
// ReplayGain values they gave (ReadSongMetadata). Nothing is read but the loudness
// scan's entry (settings/loudness_cache.h, any thread). Any thread.
double PlayerSongGainOf(const char* path, const ReplayGainInfo& tags, const PlayerGainRules& rules);
// The gain factor of the song at path converted to a file, by the same rule as
// PlayerSongGain with the output a file (1.0 unless the settings apply ReplayGain to
// file output). Read from the file.
double FileOutputSongGain(const char* path);
