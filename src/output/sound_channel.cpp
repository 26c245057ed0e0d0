#include "output/sound_channel.h"

// No device is ever opened before the sound channel exists.
void svSndChannelCloseAtExit() {}
