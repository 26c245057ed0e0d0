// The busy bracket around commands that must not run while the player works.
//
// SHELL: the engine's play loop brings the real bodies (they disable and enable the
// controls that cannot be used while playing, reset the log limits and clear the stop
// request). Until then both do nothing, so the song-list and settings commands can
// already call them in the right places.
#pragma once

void ControlsBusy();
void ControlsIdle();
