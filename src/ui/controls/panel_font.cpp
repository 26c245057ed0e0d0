#include "ui/controls/panel_font.h"

#include <wx/settings.h>

wxFont PanelFont() {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPointSize(7);
  return font;
}
