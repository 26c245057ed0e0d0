#include "engine/displays.h"

// Shell bodies of the windows' owners: see the header. ResetPositionDisplay is the
// engine's own (player_display.cpp).
void RefreshAllControls() {}
void ShowView() {}
void ApplySoundSettings() {}
