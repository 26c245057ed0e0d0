// The desktop's media controls: the program on the session bus as an MPRIS 2 player
// (org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2),
// so media keys, panel applets, the lock screen and playerctl can drive it.
//
// Bus name: org.mpris.MediaPlayer2.sonivar for instance 1, and
// org.mpris.MediaPlayer2.sonivar.instance<N> for instance N above 1.
//
// Every method runs the program's own command on the GUI thread after the call has been
// answered, exactly as its button does (Play, Pause, Stop, Next, Previous, the position
// slider for Seek and SetPosition, the volume slider for Volume, Quit, Raise). The
// properties are read from the player's state; a check four times a second sends
// PropertiesChanged when the playback status, the song, its length, the volume or the
// seek ability change.
//
// The bus is only reached through an address that exists: $DBUS_SESSION_BUS_ADDRESS, or
// the socket $XDG_RUNTIME_DIR/bus. Nothing here starts a bus; without one the program
// runs as before after one log line. The same connection serves the Open method that
// hands a new start's items to this instance (instance_handover.h). GUI thread.
#pragma once

#include <string>

// Connects to the session bus (asynchronously) and takes the instance's bus name.
// Does nothing when already started.
void MprisStart();
// Gives up the name, unregisters the objects and closes the connection.
void MprisStop();

// The bus name of instance (1..32).
std::string MprisBusName(int instance);
// The volume as MPRIS gives it (a linear gain, 1.0 = full) for a volume level 0..1000,
// and the level for such a volume (clamped to 0..1000).
double MprisVolumeOfLevel(int level);
int MprisLevelOfVolume(double volume);
