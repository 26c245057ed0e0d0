#include "engine/displays.h"

#include "dsp/equalizer.h"
#include "settings/settings_record.h"

// After a load or reset of the settings the equalizer takes its band count, EqExtra and
// preset from g_sets again; the change reaches the play thread at its next block. The
// limiter level is read by the MP3 limiter itself when that decoder runs.
void ApplySoundSettings() {
  int32_t eqflags = svSetLoad(g_sets.eqflags);
  EqSetup((eqflags & 4) ? 31 : 10, 1, (eqflags >> 3) & 1);
  EqDoParamChange();
}
