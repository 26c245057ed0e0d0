// "Save Song List As...": the current list and its settings under a new name.
#pragma once

// Asks for the new name, copies the list file and its settings file (with the live
// settings and the play marks), and makes the copy the current list. Saving onto the
// current list itself (under any of its names) only saves its settings. 0 or 1.
int SaveSongListAs();
