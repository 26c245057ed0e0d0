#include "engine/displays.h"

// Shell bodies of the windows' owners: see the header. ResetPositionDisplay is the
// engine's own (player_display.cpp), RefreshAllControls the main window's
// (transport_refresh.cpp).
void ShowView() {}
void ApplySoundSettings() {}
