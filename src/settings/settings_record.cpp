#include "settings/settings_record.h"

#include "core/player_state.h"
#include "platform/log.h"

Settings g_sets;
Settings g_savedsets;

namespace {

// The log reads its limits from this record and raises the player's stop request: both
// lie above the log, so they are handed to it here, before main runs (g_sets is
// constant-initialised, so its address is good now; the stop word is the player's).
const bool g_logbound = [] {
  svLogBind({&g_sets.logflags, &g_sets.logmaxtotal, &g_sets.logburstcount,
             &g_sets.logburstseconds, &g_stopall});
  return true;
}();

}  // namespace
