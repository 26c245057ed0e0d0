/*
 * Opens, places, fills and closes the child windows and keeps the settings in step with them. The
 * List, Equalizer and Effects windows are each described by a constant ChildWindow record, and
 * ShowOrHide drives all of them the same way: make if needed, remember as open, place, show. The
 * File Output window uses the same path with a record built on the spot, because its window
 * depends on the output type. Filling comes last, once the window is known to exist. The Advanced
 * and Prompt Number windows stay outside this scheme, and their open state is not stored in the
 * settings.
 */
#include "engine/transport_windows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/file_conversion.h"
#include "engine/player_output.h"
#include "engine/effects_settings.h"
#include "engine/eq_commands.h"
#include "engine/list_views.h"
#include "core/player_state.h"
#include "core/text_format.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "settings/window_sizes.h"

namespace {

// One child window: its maker, its rectangle fields (two size sets), where the
// settings remember it as open, its menu item and its main-window check (0: none).
struct ChildWindow {
  // The geometry members are pointers to members of Settings, so one set of functions can serve
  // windows whose fields have different names. Each points to a pair indexed by CurrentSet().
  int window;
  int (*make)();
  const char* failure;  // logged when the maker fails
  int32_t (Settings::*x)[2];
  int32_t (Settings::*y)[2];
  int32_t (Settings::*w)[2];
  int32_t (Settings::*h)[2];
  int32_t Settings::*flag;
  // Other bits of the same field may belong to other settings, so only this one may be changed.
  int32_t bit;  // the bit of flag that says "open"
  int menuitem;
  int checkid;
  WindowBox SetLayout::*box;  // its rectangle in a layout
};

const ChildWindow kList{WINDOWLIST, ListWindowMake, "DoWindowList ListWindowMake failed",
                        &Settings::listx, &Settings::listy, &Settings::listw, &Settings::listh,
                        &Settings::listflags, 1, MENU_SHOWLISTS, ID_LISTWINDOW, &SetLayout::list};
const ChildWindow kEq{WINDOWEQ, EqualizerWindowMake, "DoWindowEq EqualizerWindowMake failed",
                      &Settings::eqx, &Settings::eqy, &Settings::eqw, &Settings::eqh,
                      &Settings::eqflags, 2, MENU_SHOWEQ, ID_EQWINDOW, &SetLayout::eq};
const ChildWindow kEffects{WINDOWFX, EffectsWindowMake, "DoWindowEffects EffectsWindowMake failed",
                           &Settings::effx, &Settings::effy, &Settings::effw, &Settings::effh,
                           &Settings::effectswindow, 1, MENU_SHOWEFFECTS, 0,
                           &SetLayout::effects};

// Gives 0 or 1 whatever is stored, so it can always index the rectangle pairs.
int CurrentSet() { return g_sets.altsizes == 1 ? 1 : 0; }

void Remember(const ChildWindow& c, bool open) {
  int32_t& flags = g_sets.*c.flag;
  // Only the window's own bit changes. For the Equalizer window, eqflags 13 becomes 15 on opening
  // and 13 again on closing, so the equalizer, 31 band and extra switches keep their state.
  svSetStore(flags, open ? svSetLoad(flags) | c.bit : svSetLoad(flags) & ~c.bit);
  MenuCheck(MENU_SHOW, c.menuitem, open);
  if (c.checkid != 0 && WindowExists(WINDOWMAIN)) CheckBoxSetValue(WINDOWMAIN, c.checkid, open);
}

// Places window at its rectangle of the set in use on this screen, which becomes its
// stored one, and shows it with the main window.
void PlaceAndShow(const ChildWindow& c, int window) {
  const int set = CurrentSet();
  const WindowBox b = LayoutOnScreen(set).*c.box;
  (g_sets.*c.x)[set] = b.x;
  (g_sets.*c.y)[set] = b.y;
  (g_sets.*c.w)[set] = b.w;
  (g_sets.*c.h)[set] = b.h;
  WindowMove(window, b.x, b.y);
  WindowSetSize(window, b.w, b.h);
  // While the main window is hidden the child is only made and placed, so it does not appear on
  // its own.
  if (WindowIsShown(WINDOWMAIN)) WindowShow(window);
}

// Shows or hides the window of c (window: c.window, or the File Output window's slot).
// Returns 0, or 1 when the maker failed (logged).
int ShowOrHide(const ChildWindow& c, int window, int show) {
  if (show == 0) {
    WindowClose(window);
    Remember(c, false);
    return 0;
  }
  // The window is looked up again after the maker reports success, because the calls below need it
  // to exist. On failure the function returns before Remember, so the stored open state stays as
  // it was.
  if (!WindowExists(window) && (c.make() != 0 || !WindowExists(window))) {
    svLog("%s", c.failure);
    return 1;
  }
  Remember(c, true);
  PlaceAndShow(c, window);
  return 0;
}

}  // namespace

void DoWindowList(int show) {
  // The contents are filled in only after a successful show; after a hide or a failed maker there
  // is no window to fill.
  if (ShowOrHide(kList, WINDOWLIST, show) == 0 && show != 0) FillListWindow();
}
void DoWindowEq(int show) {
  if (ShowOrHide(kEq, WINDOWEQ, show) == 0 && show != 0) FillEqWindow();
}
void DoWindowEffects(int show) {
  if (ShowOrHide(kEffects, WINDOWFX, show) == 0 && show != 0) FillEffectsWindow();
}

void DoWindowFileOut(int show) {
  // The window field is 0 because the real one is found from the output type and handed to
  // ShowOrHide separately.
  const ChildWindow fileout{0,
                            FileOutWindowMake,
                            "DoWindowFileOut FileOutWindowMake failed",
                            &Settings::foutx,
                            &Settings::fouty,
                            &Settings::foutw,
                            &Settings::fouth,
                            &Settings::fileoutwindow,
                            1,
                            MENU_SHOWFILEOUT,
                            0,
                            &SetLayout::fileout};
  // Every File Output window goes, its place kept for the next one.
  const int set = CurrentSet();
  // All four types are gone through, not just the current one: after a change of output type the
  // open window still belongs to the old type.
  for (int type = 1; type <= 4; ++type) {
    const int window = WindowOutOfType(type);
    if (!WindowExists(window)) continue;
    int x, y, w, h;
    // The place is read before the close, and the stored one is left alone when the read fails.
    // All types share one rectangle, so a window for WAV opens where the one for Ogg stood.
    if (WindowGetCoordinates(window, &x, &y, &w, &h) == 0) {
      g_sets.foutx[set] = x, g_sets.fouty[set] = y, g_sets.foutw[set] = w, g_sets.fouth[set] = h;
    }
    WindowClose(window);
  }
  // The new output type must already be stored here, as SetOutputType does. With the sound device
  // chosen, even a call with show set ends as a hide.
  const int type = svSetLoad(g_sets.output);
  if (type < 1 || type > 4 || show == 0) {
    Remember(fileout, false);
    return;
  }
  if (ShowOrHide(fileout, WindowOutOfType(type), 1) != 0) return;
  FillFileOutWindow(WindowOutOfType(type));
  OutputFolderExists(g_sets.outputs[kOutputSlotOfType[type]].folder);
}

void ShowFileOutCommand(int show) {
  DoWindowFileOut(show);
  const int type = svSetLoad(g_sets.output);
  // The message is only for a request to show that could not be met; hiding and file output need
  // no explanation.
  if (show == 0 || (type >= 1 && type <= 4)) return;
  ShowMessage(
      "The File Output window applies to file output, and the output is the sound device "
      "now.\n\nTo write the songs to files, choose \"ogg file\", \"flac file\", "
      "\"wav file\" or \"aif file\" in the output chooser of the main window (it shows "
      "\"Sound\" now) while nothing plays: the File Output window then opens.",
      "File Output", SV_OK | SV_ICON_INFORMATION);
}

void FillFileOutWindow(int window) {
  const int type = svSetLoad(g_sets.output);
  if (type < 1 || type > 4 || !WindowExists(window)) return;
  const OutputSlot& slot = g_sets.outputs[kOutputSlotOfType[type]];
  StaticTextSetText(window, ID_OUTFOLDERTEXT, slot.folder);
  const bool playing = g_playing.load() != 0;
  if (playing) PushButtonDisable(window, ID_OUTCHANGEFOLDER);
  ShowFileOutputPlan();
  // Only type 1, Ogg, has the bitrate and mode choosers filled below.
  if (type != 1) return;
  // The chooser has 14 entries, so a stored index outside 0..13 is shown as the nearest end. The
  // setting itself is not changed.
  PopupButtonSetValue(window, ID_OUTBITRATE, std::clamp(svSetLoad(slot.param1), 0, 13));
  PopupButtonSetValue(window, ID_OUTMODE, svSetLoad(slot.flags) != 0 ? 1 : 0);
  if (playing) {
    PopupButtonDisable(window, ID_OUTBITRATE);
    PopupButtonDisable(window, ID_OUTMODE);
  }
}

void ChangeFileOutFolder() {
  const int type = svSetLoad(g_sets.output);
  if (type < 1 || type > 4) return;
  std::string folder;
  // A cancelled dialog or an empty answer leaves the present folder in place.
  if (DirDialog(&folder, "Select a FOLDER in which to put the new files") != 0 || folder.empty())
    return;
  OutputSlot& slot = g_sets.outputs[kOutputSlotOfType[type]];
  // The test is >= and not > because the terminating zero needs a byte too. The name is refused
  // whole, since a cut one would point to another folder.
  if (folder.size() >= sizeof slot.folder) {
    ShowWarning(StrFormat("The folder name is too long (at most %d bytes):\n\n '%s'",
                          static_cast<int>(sizeof slot.folder) - 1, folder.c_str())
                    .c_str());
    return;
  }
  // The + 1 copies the terminating zero along; the size test above guarantees room for it.
  std::memcpy(slot.folder, folder.c_str(), folder.size() + 1);
  const int window = WindowOutOfType(type);
  if (WindowExists(window)) StaticTextSetText(window, ID_OUTFOLDERTEXT, slot.folder);
  OutputFolderExists(slot.folder);
}

void SetOggBitrate(int index) {
  if (index < 0 || index > 13) return;
  // The value goes to the Ogg slot whatever the current output type is. The accepted range matches
  // the table in OggNominalBitrate.
  svSetStore(g_sets.outputs[kOutputSlotOfType[1]].param1, index);
}

void SetOggMode(int mode) {
  if (mode < 0 || mode > 1) return;
  svSetStore(g_sets.outputs[kOutputSlotOfType[1]].flags, mode);
}

WindowRect g_advancedrect{1, 1, 400, 300};

void DoWindowAdvanced(int show) {
  if (show == 0) {
    WindowClose(WINDOWADVANCED);
    return;
  }
  if (!WindowExists(WINDOWADVANCED) && (AdvancedWindowMake() != 0 || !WindowExists(WINDOWADVANCED))) {
    svLog("DoWindowAdvanced AdvancedWindowMake failed");
    return;
  }
  // Making the window may have moved it.
  const WindowBox r = InWorkArea({g_advancedrect.x, g_advancedrect.y, g_advancedrect.width,
                                  g_advancedrect.height});
  // This also runs for a window that was open already, so a second show puts it back at the stored
  // rectangle, fitted into the work area.
  WindowMove(WINDOWADVANCED, r.x, r.y);
  WindowSetSize(WINDOWADVANCED, r.w, r.h);
  CheckBoxSetValue(WINDOWADVANCED, ID_REOPENCHANNEL, svSetLoad(g_sets.outputs[0].flags) != 0);
  if (WindowIsShown(WINDOWMAIN)) WindowShow(WINDOWADVANCED);
}

// The flags field has a meaning per slot: in slot 0 it holds this check, in the Ogg slot the
// stereo or mono mode.
void SetReopenChannel(int on) { svSetStore(g_sets.outputs[0].flags, on != 0 ? 1 : 0); }

void DoWindowPromptNum(int show) {
  if (show == 0) {
    WindowClose(WINDOWPROMPTNUM);
    return;
  }
  // A window that exists already is left as it is.
  if (!WindowExists(WINDOWPROMPTNUM)) PromptNumWindowMake();
}
