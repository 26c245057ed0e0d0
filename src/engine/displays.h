// Refreshing what the windows show after the song list or the settings changed.
//
// SHELL: these belong to the main window (RefreshAllControls), the List window's views
// (ShowView), the transport displays (ResetPositionDisplay) and the sound stages
// (ApplySoundSettings). Their owners replace these empty bodies; the callers in the
// song-list and settings code stay as they are.
#pragma once

// Every check, chooser, label and child window set again from g_sets.
void RefreshAllControls();
// The List window's current view filled again (nothing without the List window).
void ShowView();
// The position slider and time texts back to their resting state.
void ResetPositionDisplay();
// The limiter level and the equalizer parameters taken again from g_sets.
void ApplySoundSettings();
