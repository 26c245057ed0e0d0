#include "engine/song_buffer.h"

// No song memory is taken before the buffer manager exists.
void FreeSongMem() {}
