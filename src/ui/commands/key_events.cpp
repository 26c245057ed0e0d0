#include "ui/commands/key_events.h"

#include <wx/wx.h>

#include "engine/key_commands.h"
#include "engine/library_view.h"
#include "screen/ids.h"
#include "settings/settings_record.h"
#include "ui/access/wx_windows.h"

// The command layer translates the toolkit's codes of these keys without including it.
static_assert(WXK_UP == kToolkitUp && WXK_DOWN == kToolkitDown);
static_assert(WXK_NUMPAD_UP == kToolkitNumpadUp && WXK_NUMPAD_DOWN == kToolkitNumpadDown);
static_assert(WXK_NUMPAD_ENTER == kToolkitNumpadEnter);

void DispatchTypedKey(wxKeyEvent& event) {
  event.Skip();
  if (svSetLoad(g_sets.usekeyboard) == 0 || event.GetEventType() != wxEVT_CHAR) return;
  auto* w = dynamic_cast<wxWindow*>(event.GetEventObject());
  wxWindow* top = w != nullptr ? wxGetTopLevelParent(w) : nullptr;
  if (top == nullptr) return;
  // A field being typed in (the Equalizer window's preset name) keeps every character:
  // a name must not quit, stop or zero the list on the way.
  if (auto* field = dynamic_cast<wxTextCtrl*>(w); field != nullptr && field->IsEditable()) return;
  bool commandwindow = false;
  for (int window : {WINDOWMAIN, WINDOWLIST, WINDOWEQ, WINDOWFX, WINDOWPROMPTNUM})
    if (top == LiveWindow(window)) commandwindow = true;
  if (!commandwindow) return;
  // Characters come as their code; arrows and other special keys only as a key code.
  int code = static_cast<int>(event.GetUnicodeKey());
  if (code == WXK_NONE) code = event.GetKeyCode();
  // Consumed when a command used it; a text field keeps every other character.
  if (KeyDispatch(TranslateKeyCode(code)) == 0) event.Skip(false);
}

void DispatchFindKey(wxKeyEvent& event) {
  event.Skip();
  if (event.GetKeyCode() != 'F' || event.GetModifiers() != wxMOD_CONTROL) return;
  auto* w = dynamic_cast<wxWindow*>(event.GetEventObject());
  wxWindow* top = w != nullptr ? wxGetTopLevelParent(w) : nullptr;
  if (top == nullptr || (top != LiveWindow(WINDOWMAIN) && top != LiveWindow(WINDOWLIST))) return;
  event.Skip(false);
  LibraryFocusSearch();
}
