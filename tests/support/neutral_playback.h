// Settings under which the program plays a song's samples unchanged into the sound
// device: equalizer (and its limiter) and effects off, both volumes at their maximum with
// no mono, inversion or width change, the song memory as buffer, the sound device as
// output, no List window, and the list played once (the session ends after it).
#pragma once

#include "settings/settings_record.h"

inline void SetNeutralPlayback(Settings* s) {
  s->eqflags = 0;
  s->effectflags = 0;
  s->volumeleft = s->volumeright = 1000;
  s->volumesplit = 0;
  s->monoflags = 0;
  s->invertright = 0;
  s->stereowidth = 100;
  s->looplist = 0;
  s->listflags = 0;
  s->output = 0;
  s->buffermode = 0;
}
