// Settings files of the song lists.
//
// A settings file (".svs", in the instance settings folder, named after its list) holds
// one unsigned 16-bit play mark per playable song of the list, in list order, followed
// by the 6032-byte settings record (the saved image g_savedsets). Its size is therefore
// 2N + 6032, and its last 16 bytes are the record's version text. Files are rewritten
// by replacement (replacing_file.h), so a failed save never damages the old file.
//
// Everything here runs on the GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings_record.h"

extern std::string g_settingspath;    // settings file of the current list
extern std::string g_lastloadedpath;  // settings file loaded last ("" none)

// settings path = <instance settings folder>/<list file name without extension>.svs.
// 0; 1 for an empty list path (the settings path is cleared); 2 when the list path has
// no file name ("SetSettingsPath failed to get filename from '%s'").
int SetSettingsPath();

// Replaces *rec by g_nsongs zeroed marks. 0; 1 for a null rec ("AllocSongRec null
// ppsongrec"), no songs or no memory ("AllocSongRec failed"), except that the Audio CD
// list without songs gets no marks and 0.
int AllocSongRec(std::vector<uint16_t>* rec);
// Sets the g_nsongs marks of *rec to 0. 0; 1 for a null rec ("cannot reset settings,
// null settings pointer") or no songs ("ZeroSongRec cannot reset settings").
int ZeroSongRec(std::vector<uint16_t>* rec);

// Loads the settings file of the current list: its marks into l_songrec, its record
// into g_sets and g_savedsets. A missing, foreign-version or ill-sized file gives the
// default settings and is written anew. The dropped-files and Audio CD lists always
// start with cleared marks and keep the settings in memory when their file was the
// one loaded last. 0, or 1 to 6 by failing step.
int LoadSettings();
// Writes the marks and the saved image g_savedsets to the settings file (stamping the
// version into g_sets and g_savedsets). 0, or 1 to 5 by failing step.
int SaveSettings();
// Brings the fields of g_sets that are out of range back to usable values.
void ValidateSettings();
// ValidateSettings on any record.
void ValidateRecord(Settings* s);

// Puts our version text into the record's version field (the rest of it zero).
void StampSettingsVersion(Settings* s);

// True when the current list is the Audio CD list.
bool IsAudioCdListCurrent();

// The record at the end of the settings file at path (the whole of a default settings
// file, the tail of a list's settings file), read only when its version is ours.
enum SettingsTailResult : int {
  kTailRead = 0,     // *out holds the record
  kTailNoFile = 1,   // the file cannot be opened
  kTailShort = 2,    // the file is shorter than a record, or a read failed
  kTailVersion = 3,  // the version text is not ours
};
int ReadSettingsTail(const std::string& path, Settings* out);

