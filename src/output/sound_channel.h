// The sound channel: the open sound device.
#pragma once

// Closes the sound device for good at program exit, whatever the reopen setting.
void svSndChannelCloseAtExit();
