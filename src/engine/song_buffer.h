// The song buffer manager: the song memory and the loaded group.
#pragma once

// Frees the song memory and forgets its pointers.
void FreeSongMem();
