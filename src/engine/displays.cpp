#include "engine/displays.h"

// Shell bodies: see the header.
void RefreshAllControls() {}
void ShowView() {}
void ResetPositionDisplay() {}
void ApplySoundSettings() {}
