// SONIVAR_CD_SIM=<file>: the simulated drives described in the file take the place of the
// real devices for the whole run.
#include <cstdlib>

#include "cd/sim_drive.h"
#include "platform/log.h"

int CdaUseSimulationFromEnvironment() {
  static bool done = false;
  static SimTransport sim;
  if (done) return 0;
  done = true;
  const char* file = std::getenv("SONIVAR_CD_SIM");
  if (file == nullptr || *file == '\0') return 0;
  sim.keeplog = false;
  if (SimLoadDescription(file, sim) != 0) {
    svLog("CdaUseSimulationFromEnvironment SONIVAR_CD_SIM not used '%s'", file);
    return 1;
  }
  UseScsiTransport(&sim);
  return 0;
}
