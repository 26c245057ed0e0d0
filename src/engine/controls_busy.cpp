/*
 * Greys out a fixed set of main window controls, menu items and File Output window controls before
 * work starts, and brings the same set back afterwards. Both entry points run through SwitchSet
 * with opposite flags, so a control added there is covered in both directions. g_playing decides
 * whether either call acts.
 */
#include "engine/controls_busy.h"

#include "core/player_state.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"

namespace {

struct MenuItemRef {
  int menu;
  int item;
};

constexpr MenuItemRef kBusyMenuItems[] = {
    {MENU_CONTROLS, MENU_PLAY},           {MENU_CONTROLS, MENU_PLAYCD},
    {MENU_CONTROLS, MENU_EJECTCD},        {MENU_SETTINGS, MENU_SETVDISK},
    {MENU_SETTINGS, MENU_FACTORYSETTINGS}, {MENU_SETTINGS, MENU_DEFAULTSETTINGS},
    {MENU_SETTINGS, MENU_SAVEDSETTINGS},  {MENU_FILE, MENU_OPENLIST},
    {MENU_FILE, MENU_MAKELIST},           {MENU_FILE, MENU_SAVELISTAS},
    {MENU_FILE, MENU_PLAYFILES},          {MENU_FILE, MENU_OPENRECENT},
    {MENU_TOOLS, MENU_MAKECATALOG},
};

// Enables (on) or disables the whole set.
void SwitchSet(bool on) {
  if (WindowExists(WINDOWMAIN)) {
    if (on) {
      PushButtonEnable(WINDOWMAIN, ID_PLAY);
      PopupButtonEnable(WINDOWMAIN, ID_OUTPUT);
      PopupButtonEnable(WINDOWMAIN, ID_BUFFERMODE);
    } else {
      PushButtonDisable(WINDOWMAIN, ID_PLAY);
      PopupButtonDisable(WINDOWMAIN, ID_OUTPUT);
      PopupButtonDisable(WINDOWMAIN, ID_BUFFERMODE);
    }
    for (const MenuItemRef& m : kBusyMenuItems) {
      if (on)
        MenuEnable(m.menu, m.item);
      else
        MenuDisable(m.menu, m.item);
    }
  }
  // The File Output window is handled even when the main window does not exist. It is looked up
  // from the setting at each call, so busy and idle reach the same window as long as g_sets.output
  // has not changed in between.
  int output = g_sets.output;
  if (output < 1 || output > 4) return;
  int window = WindowOutOfType(output);
  if (!WindowExists(window)) return;
  if (on)
    PushButtonEnable(window, ID_OUTCHANGEFOLDER);
  else
    PushButtonDisable(window, ID_OUTCHANGEFOLDER);
  if (output != 1) return;  // only the Ogg Vorbis window has the two choosers
  for (int id : {ID_OUTBITRATE, ID_OUTMODE}) {
    if (on)
      PopupButtonEnable(window, id);
    else
      PopupButtonDisable(window, id);
  }
}

}  // namespace

void ControlsBusy() {
  // Returning here also leaves g_stopall alone, so a stop request made during playing is not
  // wiped.
  if (g_playing.load() == 1) return;
  SwitchSet(false);
  svLogResetForPlay();  // also clears g_stopall
  g_stopall = 0;
}

void ControlsIdle() {
  if (g_playing.load() == 1) return;
  SwitchSet(true);
}
