// RefreshAllControls: the main window, its menus and the child windows set again from
// the settings, after the window is made, after settings are loaded or reset and after
// a song list is opened.
#include <algorithm>

#include "dsp/channel_mode.h"
#include "platform/app_paths.h"
#include "engine/displays.h"
#include "engine/key_bindings.h"
#include "engine/replay_gain_commands.h"
#include "engine/transport_settings.h"
#include "engine/transport_windows.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"

namespace {

struct Mirror {
  int menu;    // menu index, -1 for none
  int item;    // menu item
  int checkid; // main-window check, 0 for none
  bool (*on)(const Settings&);
};

// Every check item of the menus and every check of the main window that shows a
// setting, with the setting's test.
const Mirror kMirrors[] = {
    {MENU_SHOW, MENU_ALTSIZES, ID_ALTSIZES, [](const Settings& s) { return s.altsizes == 1; }},
    {MENU_SHOW, MENU_SHOWLISTS, ID_LISTWINDOW, [](const Settings& s) { return (s.listflags & 1) != 0; }},
    {MENU_SHOW, MENU_SHOWEQ, ID_EQWINDOW, [](const Settings& s) { return (s.eqflags & 2) != 0; }},
    {MENU_SHOW, MENU_SHOWEFFECTS, 0, [](const Settings& s) { return s.effectswindow != 0; }},
    {MENU_SHOW, MENU_SHOWFILEOUT, 0,
     [](const Settings& s) { return s.fileoutwindow != 0 && s.output >= 1 && s.output <= 4; }},
    {MENU_SETTINGS, MENU_SPINDOWN, ID_SPINDOWN, [](const Settings& s) { return s.spindown != 0; }},
    {MENU_SETTINGS, MENU_RANDOM, ID_RANDOM, [](const Settings& s) { return s.random != 0; }},
    {MENU_SETTINGS, MENU_REPEATPLAYED, ID_REPTPLAYED, [](const Settings& s) { return s.repeatplayed != 0; }},
    {MENU_SETTINGS, MENU_LOOPLOADED, ID_LOOPLOADED, [](const Settings& s) { return s.looploaded != 0; }},
    {MENU_SETTINGS, MENU_LOOPLIST, ID_LOOPLIST, [](const Settings& s) { return s.looplist != 0; }},
    {MENU_SETTINGS, MENU_AUTOSTART, 0, [](const Settings& s) { return s.autostart != 0; }},
    {MENU_SETTINGS, MENU_ERRORLOGGING, 0, [](const Settings& s) { return (s.logflags & 1) == 0; }},
    {MENU_SETTINGS, MENU_SINGLEPLAY, ID_SINGLEPLAY, [](const Settings& s) { return s.singleplay != 0; }},
    {MENU_SETTINGS, MENU_HIGHPRIORITY, ID_HIPRIORITY, [](const Settings& s) { return s.highpriority != 0; }},
    {MENU_SETTINGS, MENU_EQUALIZER, ID_EQUALIZER, [](const Settings& s) { return (s.eqflags & 1) != 0; }},
    {MENU_SETTINGS, MENU_EFFECTS, ID_EFFECTS, [](const Settings& s) { return (s.effectflags & 1) != 0; }},
    {MENU_SETTINGS, MENU_EQEXTRA, ID_EQEXTRA, [](const Settings& s) { return (s.eqflags & 8) != 0; }},
    {MENU_SETTINGS, MENU_INVERTRIGHT, ID_INVERTRIGHT, [](const Settings& s) { return s.invertright != 0; }},
    {MENU_SETTINGS, MENU_EQ31BANDS, ID_EQ31BANDS, [](const Settings& s) { return (s.eqflags & 4) != 0; }},
    {MENU_SETTINGS, MENU_USEKEYBOARD, 0, [](const Settings& s) { return s.usekeyboard != 0; }},
    {MENU_SETTINGS, MENU_USEMOUSEWHEEL, 0, [](const Settings& s) { return s.usemousewheel != 0; }},
    {-1, 0, ID_BALANCE, [](const Settings& s) { return s.volumesplit != 0; }},
    {-1, 0, ID_LIMIT, [](const Settings& s) { return (s.limitermode & 2) != 0; }},
};

// The volume sliders, their level texts and the channel gains, from the settings as
// they are (a refresh never ties or clamps the stored levels).
void ShowLevels() {
  const int left = svSetLoad(g_sets.volumeleft);
  const int right = svSetLoad(g_sets.volumeright);
  SliderSetValue(WINDOWMAIN, ID_VOLLEFT, std::clamp(left, 0, 1000));
  SliderSetValue(WINDOWMAIN, ID_VOLRIGHT, std::clamp(right, 0, 1000));
  StaticTextSetText(WINDOWMAIN, ID_LEFTTEXT, LevelText(left).c_str());
  StaticTextSetText(WINDOWMAIN, ID_RIGHTTEXT, LevelText(right).c_str());
  svApplyVolumeGains();
}

}  // namespace

void RefreshAllControls() {
  if (!WindowExists(WINDOWMAIN)) return;
  const Settings& s = g_sets;
  // 1. The main window at its rectangle of the size set in use.
  const int set = s.altsizes == 1 ? 1 : 0;
  WindowMove(WINDOWMAIN, s.mainx[set], s.mainy[set]);
  WindowSetSize(WINDOWMAIN, s.mainw[set], s.mainh[set]);
  // 2, 3. Menu checks and main-window checks. The L and R boxes, the third box and the
  // Mono item follow from SetOutputMode below.
  for (const Mirror& m : kMirrors) {
    const bool on = m.on(s);
    if (m.menu >= 0) MenuCheck(m.menu, m.item, on);
    if (m.checkid != 0) CheckBoxSetValue(WINDOWMAIN, m.checkid, on);
  }
  // The instances allowed is instance 1's setting: the other instances leave its item.
  if (g_instance == 1) MenuCheck(MENU_SETTINGS, MENU_MULTIPLEINSTANCES, s.multipleinstances != 0);
  StaticTextSetText(WINDOWMAIN, ID_BUFFERTEXT, BufferText(s.buffersize).c_str());
  // 4. The choosers; a stored output out of 0..4 shows 0.
  PopupButtonSetValue(WINDOWMAIN, ID_OUTPUT, s.output >= 0 && s.output <= 4 ? s.output : 0);
  PopupButtonSetValue(WINDOWMAIN, ID_BUFFERMODE, std::clamp(s.buffermode, 0, 2));
  // 5, 6. The List window's loaded-songs button, the channel mode, the title mode.
  ShowLoadedButton();
  SetOutputMode();
  CheckBoxSetValue(WINDOWMAIN, ID_TITLEINFO, s.titlemode == 1 || s.titlemode == 2);
  MenuCheck(MENU_SETTINGS, MENU_TITLE_LISTNAME, s.titlemode == 0);
  MenuCheck(MENU_SETTINGS, MENU_TITLE_SONGNAME, s.titlemode == 1);
  MenuCheck(MENU_SETTINGS, MENU_TITLE_NUMBERS, s.titlemode == 2);
  ShowReplayGainChecks();
  // 7. The limiter check's label.
  CheckBoxSetDescriptor(WINDOWMAIN, ID_LIMIT, (s.limitermode & 2) != 0 ? "0.0" : "Limit");
  // 8. The child windows as the settings remember them.
  DoWindowList((s.listflags & 1) != 0);
  DoWindowEq((s.eqflags & 2) != 0);
  DoWindowEffects(s.effectswindow != 0);
  DoWindowFileOut(s.fileoutwindow != 0);
  // 9. The level displays, then the key hints on the menu and button labels.
  ShowLevels();
  SetLimiterLevel(s.limiterlevel);
  KeyHints();
}
