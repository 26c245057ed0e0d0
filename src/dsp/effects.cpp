#include "dsp/effects.h"

// No effects processor exists before the effects stage does.
void FreeEffects() {}
