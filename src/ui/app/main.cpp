// The program's entry point: `sonivar --convert ...` runs the headless converter without
// the toolkit (no display needed). Songs, folders or lists on the command line go to the
// instance that runs already, when one does (instance_handover.h), and this process
// ends; --new-instance starts another instance all the same. Anything else starts the
// application object.
#include <wx/wx.h>

#include <cstring>

#include "engine/convert_command.h"
#include "platform/quit_signals.h"
#include "ui/app/instance_handover.h"
#include "ui/app/player_app.h"

wxIMPLEMENT_APP_NO_MAIN(PlayerApp);

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--convert") == 0) return svConvertMain(argc, argv);
  const bool newinstance = TakeNewInstanceOption(&argc, argv);
  if (!newinstance && HandItemsToRunningInstance(argc, argv)) return 0;
  // The quit signals are caught before the toolkit starts: the display's first windows
  // exist before the application's startup, and a signal that comes then waits in the
  // pipe until the startup watches it.
  QuitSignalsInstall();
  return wxEntry(argc, argv);
}
