/*
 * Runs the command bound to a typed character. TranslateKeyCode maps toolkit codes to the codes
 * known here; KeyDispatch handles Enter and the list arrows itself and looks other codes up in
 * g_keybindings, whose actions come from kFactoryKeyBindings. Those actions go mainly through
 * small helpers that show a message and then call the function that changes the setting or window.
 * While the Play Index prompt is open, from OnKeyPlayIndex to PlayIndexPromptClosed, KeyDispatch
 * passes codes on untouched. The last two functions bring the key file into being or blank it,
 * then open it in the editor.
 */
#include "engine/key_commands.h"

#include <algorithm>
#include <string>

#include "dsp/effects.h"
#include "engine/list_commands.h"
#include "engine/settings_commands.h"
#include "platform/app_paths.h"
#include "engine/effects_settings.h"
#include "engine/eq_commands.h"
#include "engine/library_view.h"
#include "engine/list_views.h"
#include "core/player_state.h"
#include "engine/startup.h"
#include "core/text_format.h"
#include "engine/transport.h"
#include "engine/transport_settings.h"
#include "engine/transport_windows.h"
#include "platform/file_utils.h"
#include "engine/text_viewer.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "settings/window_sizes.h"
#include "songlist/catalog.h"
#include "songlist/open_list.h"
#include "engine/save_list_as.h"
#include "songlist/song_list_make.h"

namespace {

// Set and cleared together with g_keyssuspended. This one keeps a second prompt from opening and
// answers PlayIndexPromptPending; the other one holds back the commands.
bool g_promptpending = false;  // a Play Index prompt is open
bool g_keyssuspended = false;  // KeyDispatch passes every code on meanwhile

bool Playing() { return g_playing.load() != 0; }

// Shows "<what> on" or "<what> off".
void OnOffMessage(const char* what, bool on) {
  ShowKeyMessage(StrFormat("%s %s", what, on ? "on" : "off").c_str());
}

// A command that runs only while nothing plays: shows its name, or its name and
// "... Stop first" while a song plays. True when it may run.
bool StoppedOnly(const char* what) {
  // The message is shown in both cases, so the caller adds none and just runs its command when the
  // result is true.
  if (Playing()) {
    ShowKeyMessage(StrFormat("%s... Stop first", what).c_str());
    return false;
  }
  ShowKeyMessage(what);
  return true;
}

// An on/off setting: the opposite of now, with its message.
void Toggle(const char* what, bool now, void (*set)(int)) {
  // The message names the state about to be set: with Random on, it shows "Random off" and calls
  // set(0). The caller reads the present state before the call, so the setter cannot disturb it.
  OnOffMessage(what, !now);
  set(now ? 0 : 1);
}

// bit is a mask, not a bit number: 4 tests the third bit of the field.
bool Bit(int32_t& field, int32_t bit) { return (svSetLoad(field) & bit) != 0; }

// A child window that the settings remember as open: shown when its Show item is off.
void ToggleWindow(const char* what, int window, int menuitem, void (*show)(int)) {
  // Either sign counts as shown. If the menu item is checked but the window does not exist, the
  // key switches it off first, and a second press opens it.
  const bool shown = WindowExists(window) || MenuIsChecked(MENU_SHOW, menuitem) != 0;
  OnOffMessage(what, !shown);
  show(shown ? 0 : 1);
}

// A viewer (or the About window): closed when it exists, else opened as its menu item
// opens it.
void ToggleViewer(const char* what, int window, void (*open)()) {
  // Read once before anything changes, so that the message and the action below agree.
  const bool exists = WindowExists(window);
  OnOffMessage(what, !exists);
  if (exists)
    WindowClose(window);
  else
    open();
}

// An effect selected or not, with the message of its new state.
void KeyEffectBit(const char* what, int32_t bit) {
  // The new state is worked out from the flags before SetEffectBit changes them, so the message
  // and the call carry the same value.
  const bool on = !Bit(g_sets.effectflags, bit);
  OnOffMessage(what, on);
  SetEffectBit(bit, on ? 1 : 0);
}

// One step of an effect's value, with its message.
void KeyEffectStep(const char* message, int column, int delta) {
  ShowKeyMessage(message);
  EffectValueStep(column, delta);
}

// An effect's values back to the saved settings, with its message.
void KeyEffectReset(const char* message, int column, int second = -1) {
  ShowKeyMessage(message);
  // An effect may keep its value in two columns, as pitch does with semitones and fine steps;
  // second is then the other column, and -1 means there is none.
  RestoreEffectValue(column);
  if (second >= 0) RestoreEffectValue(second);
}

// A List window view, chosen as its view button chooses it.
void ListView(const char* message, int button) {
  // The message appears even when the List window is closed; the view is then left as it is.
  ShowKeyMessage(message);
  if (WindowExists(WINDOWLIST)) PushButtonSimulateClick(WINDOWLIST, button);
}

// "Alt Sizes" from the keyboard: the other size set, never with the Shift rule (the key
// may well be typed with Shift).
void KeyAltSizes() { OnMenuAltSizes(g_sets.altsizes == 1 ? 0 : 1, ShiftRule::kIgnore); }

void KeyFileOutWindow() {
  bool shown = MenuIsChecked(MENU_SHOW, MENU_SHOWFILEOUT) != 0;
  // The windows of the four file types are looked at, not just that of the current output, so one
  // left open for another type also counts as shown and the key switches it off.
  for (int t = 1; t <= 4; ++t) shown = shown || WindowExists(WindowOutOfType(t));
  if (shown) {
    ShowKeyMessage("FileOut window off");
    DoWindowFileOut(0);
  } else if (g_sets.output >= 1 && g_sets.output <= 4) {
    ShowKeyMessage("FileOut window on");
    DoWindowFileOut(1);
  } else {
    // The output is none of the four file types, so no window belongs to it. ShowFileOutCommand
    // takes the request, with no message shown from here.
    ShowFileOutCommand(1);
  }
}

void KeyAbRepeat() {
  const bool on = g_abloop.load() == 0;
  OnOffMessage("Repeat", on);
  SetAbLoop(on ? 1 : 0);
  // The key did not go through the check box, so the box is brought in line with the loop here.
  if (WindowExists(WINDOWMAIN)) CheckBoxSetValue(WINDOWMAIN, ID_ABREPEAT, on ? 1 : 0);
}

// Moves the List window's selection one row up or down in the views that list songs.
int MoveListSelection(int code) {
  // Returns as KeyDispatch does: 1 leaves the key to the window that got it, 0 means it was used
  // up.
  if (!WindowExists(WINDOWLIST)) return 1;
  // 30 is 2 + 4 + 8 + 16, so the mask keeps four flags and drops the rest of listflags. The values
  // 4 and 8 are the views with song rows; with another value the arrow key is passed on.
  const int32_t view = g_sets.listflags & 30;
  int32_t bound = 0;
  if (view == 4)
    bound = g_nsongs;
  else if (view == 8)
    bound = g_nloaded;
  else
    return 1;
  // A result of 0 or more replaces the count, because the window then shows that many rows rather
  // than the full list. With 0 rows the key is used up and nothing is selected.
  if (const int shown = LibraryShownRows(); shown >= 0) bound = shown;
  if (bound <= 0) return 0;
  int row = ListGetRowSelected(WINDOWLIST, ID_LISTCTRL);
  // With nothing selected, both keys start at the first row. Otherwise the row stops at the ends:
  // in a list of 10, down from row 9 stays at 9.
  if (row < 0)
    row = 0;
  else if (code == kKeyListUp)
    row = std::max(row - 1, 0);
  else
    row = std::min(row + 1, bound - 1);
  ListSelect(WINDOWLIST, ID_LISTCTRL, row);
  ListEnsureVisible(WINDOWLIST, ID_LISTCTRL, row);
  return 0;
}

void KeyListScroll(const char* message, int code) {
  ShowKeyMessage(message);
  g_listscrolled = 1;
  // KeyDispatch tests the list codes before it searches the table, so this inner call moves the
  // selection and does not reach a bound command again. It also works through the same suspension
  // test as a real arrow key.
  KeyDispatch(code);
}

}  // namespace

// clang-format off
const KeyBinding kFactoryKeyBindings[kKeyBindingCount] = {
    {'Q', "Quit", nullptr, [](int) { ShowKeyMessage("Quit"); DoQuit(); }, MENU_QUIT, ID_LABELQUIT},
    {'y', "Prev", nullptr, [](int) { ShowKeyMessage("Previous"); OnButtonPrevious(); }, MENU_PREVIOUS, ID_LABELPREV},
    {'x', "Play", nullptr, [](int) { ShowKeyMessage("Play"); OnButtonPlay(); }, MENU_PLAY, ID_LABELPLAY},
    {'c', "Pause", nullptr, [](int) { TogglePause(); OnOffMessage("Pause", g_paused.load() != 0); }, MENU_PAUSE, ID_LABELPAUSE},
    {'v', "Stop", nullptr, [](int) { ShowKeyMessage("Stop"); OnButtonStop(); }, MENU_STOP, ID_LABELSTOP},
    {'b', "Next", nullptr, [](int) { ShowKeyMessage("Next"); OnButtonNext(); }, MENU_NEXT, ID_LABELNEXT},
    {'N', "PlayCd", nullptr, [](int) { if (StoppedOnly("PlayCD")) OnMenuPlayCD(); }, MENU_PLAYCD, 0},
    {'M', "EjectCd", nullptr, [](int) { if (StoppedOnly("EjectCD")) OnMenuEjectCD(); }, MENU_EJECTCD, 0},
    {'r', "Repeat", nullptr, [](int) { KeyAbRepeat(); }, 0, 0},
    {'s', "Random", nullptr, [](int) { Toggle("Random", g_sets.random != 0, SetRandom); }, MENU_RANDOM, 0},
    {'j', "ReptPlayed", nullptr, [](int) { Toggle("RepeatPlayed", g_sets.repeatplayed != 0, SetRepeatPlayed); }, MENU_REPEATPLAYED, 0},
    {'n', "LooopLoaded", nullptr, [](int) { Toggle("LoopLoaded", g_sets.looploaded != 0, SetLoopLoaded); }, MENU_LOOPLOADED, 0},
    {'o', "LoopList", nullptr, [](int) { Toggle("LoopList", g_sets.looplist != 0, SetLoopList); }, MENU_LOOPLIST, 0},
    {'1', "SinglePlay", nullptr, [](int) { Toggle("SinglePlay", g_sets.singleplay != 0, SetSinglePlay); }, MENU_SINGLEPLAY, 0},
    {'g', "HiPriority", nullptr, [](int) { Toggle("HighPriority", g_sets.highpriority != 0, SetHighPriority); }, MENU_HIGHPRIORITY, 0},
    {'a', "TitleInfo", nullptr, [](int) { CycleTitleMode(); }, MENU_TITLEINFO, 0},
    {'q', "ListWindow", "Window", [](int) { ToggleWindow("List window", WINDOWLIST, MENU_SHOWLISTS, DoWindowList); }, MENU_SHOWLISTS, 0},
    {'w', "PlayerInfo", "Info", [](int) { ListView("List playerinfo", ID_VIEWPLAYERINFO); }, 0, 0},
    {'t', "SongList", "List", [](int) { ListView("List songlist", ID_VIEWSONGLIST); }, 0, 0},
    {'u', "SongsLoaded", "Load", [](int) { ListView("List songs loaded", ID_VIEWLOADED); }, 0, 0},
    {'p', "SongInfo", "Song", [](int) { ListView("List song info", ID_VIEWSONGINFO); }, 0, 0},
    {'i', "ScrollUp", nullptr, [](int) { KeyListScroll("List scroll up", kKeyListUp); }, 0, 0},
    {'k', "ScrollDown", nullptr, [](int) { KeyListScroll("List scroll down", kKeyListDown); }, 0, 0},
    {'P', "ZeroList", nullptr, [](int) { ShowKeyMessage("ZeroList"); OnMenuZeroList(); }, MENU_ZEROLIST, 0},
    {'E', "Equalizer", "", [](int) { Toggle("Equalizer", Bit(g_sets.eqflags, 1), SetEqualizerOn); }, MENU_EQUALIZER, 0},
    {'e', "EqWindow", "Window", [](int) { ToggleWindow("Equalizer window", WINDOWEQ, MENU_SHOWEQ, DoWindowEq); }, MENU_SHOWEQ, 0},
    {'A', "Eq31Bands", "31Bands", [](int) { Toggle("Eq31Bands", Bit(g_sets.eqflags, 4), SetEq31Bands); }, MENU_EQ31BANDS, 0},
    {'B', "EqExtra", "Extra", [](int) { Toggle("EqExtra", Bit(g_sets.eqflags, 8), SetEqExtraOn); }, MENU_EQEXTRA, 0},
    {'C', "EqReset", "Reset", [](int) { ShowKeyMessage("Eq restore"); EqReset(); }, 0, 0},
    {'D', "EqInvert", "Invert", [](int) { ShowKeyMessage("Eq invert"); EqInvert(); }, 0, 0},
    {'G', "EqPreset1", "Preset1", [](int) { ShowKeyMessage("Eq Preset 1"); SelectEqPreset(0); }, 0, 0},
    {'H', "EqPreset2", "Preset2", [](int) { ShowKeyMessage("Eq Preset 2"); SelectEqPreset(1); }, 0, 0},
    {'J', "EqPreset3", "Preset3", [](int) { ShowKeyMessage("Eq Preset 3"); SelectEqPreset(2); }, 0, 0},
    {'K', "EqPreset4", "Preset4", [](int) { ShowKeyMessage("Eq Preset 4"); SelectEqPreset(3); }, 0, 0},
    {'F', "Effects", "", [](int) { Toggle("Effects", Bit(g_sets.effectflags, kFxOn), SwitchEffects); }, MENU_EFFECTS, 6291},
    {'f', "EffectsWindow", "Window", [](int) { ToggleWindow("Effects window", WINDOWFX, MENU_SHOWEFFECTS, DoWindowEffects); }, MENU_SHOWEFFECTS, 0},
    {'R', "Pitch", "", [](int) { KeyEffectBit("Pitch effect", kFxPitch); }, 0, 6292},
    {'3', "PitchDown", "Down", [](int) { KeyEffectStep("Pitch semitone down", kColumnSemitones, -1); }, 0, 6294},
    {'4', "PitchDown2", "Down2", [](int) { KeyEffectStep("Pitch down", kColumnFine, -1); }, 0, 6296},
    {'5', "PitchUp2", "Up2", [](int) { KeyEffectStep("Pitch up", kColumnFine, 1); }, 0, 6295},
    {'6', "PitchUp", "Up", [](int) { KeyEffectStep("Pitch semitone up", kColumnSemitones, 1); }, 0, 6293},
    {'7', "PitchReset", "Reset", [](int) { KeyEffectReset("Pitch effect reset", kColumnSemitones, kColumnFine); }, 0, 6297},
    {'T', "Tempo", "", [](int) { KeyEffectBit("Tempo effect", kFxTempo); }, 0, 6298},
    {'8', "TempoDown", "Down", [](int) { KeyEffectStep("Tempo down", kColumnTempo, -1); }, 0, 6300},
    {'9', "TempoUp", "Up", [](int) { KeyEffectStep("Tempo up", kColumnTempo, 1); }, 0, 6299},
    {'0', "TempoReset", "Reset", [](int) { KeyEffectReset("Tempo effect reset", kColumnTempo); }, 0, 6301},
    {'Z', "Speed", "", [](int) { KeyEffectBit("Speed effect", kFxSpeed); }, 0, 6302},
    {'U', "SpeedDown", "Down", [](int) { KeyEffectStep("Speed down", kColumnSpeed, -1); }, 0, 6304},
    {'I', "SpeedUp", "Up", [](int) { KeyEffectStep("Speed up", kColumnSpeed, 1); }, 0, 6303},
    {'O', "SpeedReset", "Reset", [](int) { KeyEffectReset("Speed effect reset", kColumnSpeed); }, 0, 6305},
    {'Y', "FileOutWindow", "Window", [](int) { KeyFileOutWindow(); }, MENU_SHOWFILEOUT, 0},
    {'h', "EditKeyBindings", "KeyBindings", [](int) { ToggleViewer("Key Bindings window", WINDOWKEYS, OnMenuEditKeyBindings); }, MENU_EDITKEYS, 0},
    {'2', "ViewCatalog", "Catalog", [](int) { ToggleViewer("Catalog window", WINDOWCATALOG, OnMenuViewCatalog); }, MENU_VIEWCATALOG, 0},
    {'d', "README", "Readme", [](int) { ToggleViewer("README window", WINDOWREADME, OnMenuReadme); }, MENU_README, 0},
    {'m', "About", nullptr, [](int) { ToggleViewer("About window", WINDOWABOUT, [] { svViewAbout(); }); }, MENU_ABOUT, 0},
    {'z', "ViewLog", "Log", [](int) { ToggleViewer("Log window", WINDOWLOG, [] { svLogView(); }); }, MENU_VIEWLOG, 0},
    {'S', "ClearLog", nullptr, [](int) { ShowKeyMessage("Clear log"); svLogClear(); }, MENU_CLEARLOG, 0},
    {'X', "WindowAltSizes", "Alt", [](int) { ShowKeyMessage("Alt window sizes"); KeyAltSizes(); }, MENU_ALTSIZES, 0},
    {'V', "WindowSavedSizes", "Saved", [](int) { ShowKeyMessage("Saved window sizes"); OnMenuSavedSize(ShiftRule::kIgnore); }, MENU_SAVEDSIZES, 0},
    {'W', "WindowDefaultSizes", "Default", [](int) { ShowKeyMessage("Default window sizes"); OnMenuDefaultSize(ShiftRule::kIgnore); }, MENU_DEFAULTSIZES, 0},
    {'(', "WindowFactorySizes", "Factory", [](int) { ShowKeyMessage("Factory window sizes"); OnMenuFactorySize(); }, MENU_FACTORYSIZES, 0},
    {'-', "OpenList", nullptr, [](int) { if (StoppedOnly("OpenList")) OnMenuOpenSongList(); }, MENU_OPENLIST, 0},
    {'L', "MakeList", nullptr, [](int) { if (StoppedOnly("MakeList")) OnMenuMakeSongList(); }, MENU_MAKELIST, 0},
    {'+', "SaveListAs", nullptr, [](int) { if (StoppedOnly("SaveListAs")) SaveSongListAs(); }, MENU_SAVELISTAS, 0},
    {'l', "PlayFile", nullptr, [](int) { if (StoppedOnly("PlayFile")) OnMenuPlayFile(); }, MENU_PLAYFILES, 0},
    {'?', "PlayIndex", nullptr, [](int) { OnKeyPlayIndex(); }, 0, 0},
    {',', "VolumeDown", nullptr, [](int) { VolumeStepNotice(-50); }, 0, 0},
    {'.', "VolumeUp", nullptr, [](int) { VolumeStepNotice(50); }, 0, 0},
};
// clang-format on

int TranslateKeyCode(int toolkitcode) {
  // The numpad arrows and Enter have toolkit codes of their own; they are folded into the codes
  // KeyDispatch tests. Other codes, such as plain characters, come back unchanged.
  switch (toolkitcode) {
    case kToolkitUp:
    case kToolkitNumpadUp:
      return kKeyListUp;
    case kToolkitDown:
    case kToolkitNumpadDown:
      return kKeyListDown;
    case kToolkitNumpadEnter:
      return kKeyEnter;
    default:
      return toolkitcode;
  }
}

int KeyDispatch(int code) {
  // 1 means the key is passed on, 0 that it was used up. While the prompt is open the digits must
  // reach its field: with the factory keys, typing 1 would otherwise switch Single Play.
  if (g_keyssuspended) return 1;
  // Enter and the list arrows come before the Use Keyboard test, so they work in the List window
  // even with that setting off.
  if (code == kKeyEnter || code == kKeyEnterAlt) {
    if (!WindowExists(WINDOWLIST)) return 1;
    const int row = ListGetRowSelected(WINDOWLIST, ID_LISTCTRL);
    // Without a selected row nothing is started, yet the key still counts as used up.
    if (row >= 0) ListDoubleClick(row);
    return 0;
  }
  if (code == kKeyListUp || code == kKeyListDown) return MoveListSelection(code);
  // A code of 0 must not get as far as the search, since it would match the first command that has
  // no key. The upper limit is the largest value a byte from the key file can give.
  if (svSetLoad(g_sets.usekeyboard) == 0 || code <= 0 || code > 255) return 1;
  for (int i = 0; i < kKeyBindingCount; ++i) {
    if (g_keybindings[i].key != code) continue;
    // The search ends at the first match, so of two commands with the same key the one earlier in
    // the table runs. The place in the table is handed to the action.
    if (g_keybindings[i].action != nullptr) g_keybindings[i].action(i);
    return 0;
  }
  return 1;
}

void OnKeyPlayIndex() {
  if (g_promptpending) return;
  g_promptpending = true;
  // Held back before the prompt opens, so that no key typed into it can start a command.
  g_keyssuspended = true;
  ShowKeyMessage("Play index");
  const std::string text = StrFormat("Enter the index of a song to play (1 to %d)", g_nsongs);
  DoWindowPromptNum(1);
  // The window's existence tells whether the prompt opened. If it did, both flags stay set after
  // this return, until PlayIndexPromptClosed clears them.
  if (WindowExists(WINDOWPROMPTNUM)) {
    StaticTextSetText(WINDOWPROMPTNUM, ID_PROMPTTEXT, text.c_str());
    return;
  }
  // With no prompt there is no closing to clear the flags, so they are cleared here; otherwise the
  // keyboard commands would stay blocked.
  g_keyssuspended = false;
  svLog("OnKeyPlayIndex failed");
  g_promptpending = false;
}

void PlayIndexPromptClosed() {
  // Has to run however the prompt ends. Until then OnKeyPlayIndex returns at once and KeyDispatch
  // passes on what is typed.
  g_promptpending = false;
  g_keyssuspended = false;
}

bool PlayIndexPromptPending() { return g_promptpending; }

void OnMenuEditKeyBindings() {
  if (WindowExists(WINDOWKEYS)) return;
  const char* path = g_keybindingspath.c_str();
  if (!svFileExists(path)) {
    // Creating the file also puts the table in use back to the factory keys, so that the editor
    // shows the keys that are in force.
    FactoryKeyBindings();
    SaveKeyBindings(0);
    // The file itself is looked for again, instead of relying on the result of SaveKeyBindings, so
    // the editor is not opened on a path without a file.
    if (!svFileExists(path)) {
      svLog("OnMenuEditKeyBindings No key bindings file '%s'", path);
      return;
    }
  }
  svEditKeyBindings(path);
}

void OnMenuBlankKeyBindings() {
  const char* path = g_keybindingspath.c_str();
  // The question is about replacing a file, so without one the blank file is written straight
  // away.
  if (svFileExists(path)) {
    const std::string question =
        StrFormat("The current key bindings will be overwritten\n\n'%s'", path);
    if (ShowMessage(question.c_str(), "CONTINUE ?", SV_YES_NO | SV_ICON_QUESTION) != SV_YES)
      return;
  }
  // An editor still open would go on showing the text from before the file was blanked; it is
  // opened again at the end.
  if (WindowExists(WINDOWKEYS)) WindowClose(WINDOWKEYS);
  SaveKeyBindings(1);
  // The blank file still holds 68 empty pairs. The load therefore counts 68 entries instead of
  // none, does not fall back to the factory keys, and goes on to remove the key hints from the
  // labels.
  LoadKeyBindings(0);
  svEditKeyBindings(path);
}
