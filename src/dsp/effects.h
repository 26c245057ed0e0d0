// Pitch, tempo and speed effects.
#pragma once

// Frees the effects processors and their buffer (program exit, play thread ended).
void FreeEffects();
