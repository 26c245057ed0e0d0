// Refreshing what the windows show after the song list or the settings changed.
//
// RefreshAllControls belongs to the main window (transport_refresh.cpp),
// ResetPositionDisplay to the player displays (player_display.cpp) and ShowView to the
// List window's views (list_views.cpp).
#pragma once

// Every check, chooser, label and child window set again from g_sets.
void RefreshAllControls();
// The List window's current view filled again (nothing without the List window).
void ShowView();
// The position slider and time texts back to their resting state.
void ResetPositionDisplay();
// The limiter level and the equalizer parameters taken again from g_sets.
void ApplySoundSettings();
