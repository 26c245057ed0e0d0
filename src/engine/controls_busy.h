// The busy bracket: the controls that cannot be used while the player works are
// disabled by ControlsBusy and enabled again by ControlsIdle.
//
// The set: the Play button, the choosers of the output and of the buffer mode, the menu
// items Play, Play CD, Eject CD, Set Virtual Disk..., Factory Settings, Default
// Settings, Saved Settings, Open Song List..., Make Song List..., Save Song List As...,
// Play Song Files..., Open Recent... and Make Catalog, and, when a File Output window
// is open, its Change folder button and its two Ogg Vorbis choosers.
//
// Both do nothing while g_playing is 1 (the player keeps the set disabled for the whole
// session). GUI thread.
#pragma once

// Disables the set, resets the log limits for the run (g_logoff from the settings,
// burst count 0) and clears the stop request g_stopall.
void ControlsBusy();
// Enables the set again.
void ControlsIdle();
