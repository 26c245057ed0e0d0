// The program's entry point: `sonivar --convert ...` runs the headless converter without
// the toolkit (no display needed); anything else starts the application object.
#include <wx/wx.h>

#include <cstring>

#include "engine/convert_command.h"
#include "ui/app/player_app.h"

wxIMPLEMENT_APP_NO_MAIN(PlayerApp);

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--convert") == 0) return svConvertMain(argc, argv);
  return wxEntry(argc, argv);
}
