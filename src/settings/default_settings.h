// Factory and default settings.
//
// The factory values are built into the program; the default settings file
// svdefault.svs (instance settings folder) is a 6032-byte settings record alone, saved
// by the user. Everything here runs on the GUI thread.
#pragma once

#include "settings/settings_record.h"

// Fills g_sets with the built-in factory values (window geometry fitted to the screen,
// the Audio CD list's own values when it is current). Returns 0.
int FactorySettings();
// Fills g_sets from the default settings file, or with the factory values. A damaged or
// foreign-version default file is replaced by the factory values. Returns 0 or 1.
int LoadDefaultSettings();
// Writes g_sets (with the geometry of the open Equalizer, List and File Output windows)
// to the default settings file. 0; 1 cannot create; 2 write failed.
int SaveSettingsAsDefault();

// The factory window geometry of size set 0 or 1 (main, Equalizer, Effects, List and
// File Output windows and the list column widths) in *s, not fitted to the screen.
void FactorySetGeometry(Settings* s, int set);
// The factory geometry of the windows that have one rectangle only (About, text
// viewers, key bindings).
void FactorySingleGeometry(Settings* s);
// The factory values of the format slot of file output type 1..4.
void FactoryOutputSlot(int outputtype, OutputSlot* slot);

