#include "engine/controls_busy.h"

// Shell bodies: see the header.
void ControlsBusy() {}
void ControlsIdle() {}
