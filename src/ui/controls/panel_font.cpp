#include "ui/controls/panel_font.h"

#include <dlfcn.h>
#include <wx/settings.h>
#include <wx/window.h>

#include "platform/log.h"

namespace {

// Style rules for every combo box of the program, given to GTK through its own style
// functions (looked up in the running process: the toolkit has loaded GTK already).
constexpr char kCompactCombos[] =
    "combobox button { padding: 0px 3px; min-height: 0px; }\n"
    "combobox arrow { min-width: 9px; min-height: 9px; -gtk-icon-transform: scale(0.8); }\n";

void ApplyCompactCombos() {
  using NewProvider = void* (*)();
  using LoadData = int (*)(void*, const char*, long, void**);
  using DefaultScreen = void* (*)();
  using AddProvider = void (*)(void*, void*, unsigned);
  auto make = reinterpret_cast<NewProvider>(dlsym(RTLD_DEFAULT, "gtk_css_provider_new"));
  auto load = reinterpret_cast<LoadData>(dlsym(RTLD_DEFAULT, "gtk_css_provider_load_from_data"));
  auto screen = reinterpret_cast<DefaultScreen>(dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
  auto add = reinterpret_cast<AddProvider>(
      dlsym(RTLD_DEFAULT, "gtk_style_context_add_provider_for_screen"));
  if (make == nullptr || load == nullptr || screen == nullptr || add == nullptr) {
    svLog("SetupPanel GTK style functions not found");
    return;
  }
  void* display = screen();
  void* provider = make();
  if (display == nullptr || provider == nullptr) {
    svLog("SetupPanel no screen for the style");
    return;
  }
  // Priority 600 (GTK's "application" level): above the theme and the settings, below
  // the user's own style sheet. The provider lives for the whole run.
  if (!load(provider, kCompactCombos, -1, nullptr)) {
    svLog("SetupPanel style not accepted");
    return;
  }
  add(display, provider, 600);
}

}  // namespace

wxFont PanelFont() {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPixelSize(wxSize(0, kPanelFontPixels));
  return font;
}

void SetupPanel(wxWindow* panel) {
  static bool styled = false;
  if (!styled) {
    styled = true;
    ApplyCompactCombos();
  }
  if (panel == nullptr) return;
  panel->SetFont(PanelFont());
  panel->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}
