// The program's entry point: the toolkit creates the application object.
#include <wx/wx.h>

#include "ui/app/player_app.h"

wxIMPLEMENT_APP(PlayerApp);
