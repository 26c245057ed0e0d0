// Typed keys as the toolkit delivers them: the bridge from wx key events to the key
// dispatch of the command table (engine/key_commands.h). GUI thread.
#pragma once

class wxKeyEvent;

// A character event in the main, List, Equalizer, Effects or Prompt Number window: with
// "Use Keyboard" on, its code (the character, or the key code of a special key,
// translated for the list arrows and keypad Enter) goes through KeyDispatch, and the
// event is consumed when a command used it; otherwise it passes on. Characters typed
// into an editable text field always pass on.
void DispatchTypedKey(wxKeyEvent& event);
// A key before the window's control sees it (the toolkit's hook event): Ctrl+F in the
// main or List window, whatever has the focus there and whether "Use Keyboard" is on
// or not, takes the user to the List window's search (engine/library_view.h) and is
// consumed; every other key passes on.
void DispatchFindKey(wxKeyEvent& event);
