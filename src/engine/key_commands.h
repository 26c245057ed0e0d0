// The keyboard commands: what each command of the table does, the dispatch of a typed
// code, the Play Index prompt and the key-bindings menu items. GUI thread.
#pragma once

#include "engine/key_bindings.h"

// The factory table: names, keys, actions and hint ids of the 68 commands.
extern const KeyBinding kFactoryKeyBindings[kKeyBindingCount];

// The Effects window's hint labels (one per effects command with a hint).
inline constexpr int kFxHintFirst = 6291;
inline constexpr int kFxHintLast = 6305;

// Codes of KeyDispatch beyond the characters: the List window's selection one row up
// or down, and Enter (13, or 3).
inline constexpr int kKeyListUp = 317;
inline constexpr int kKeyListDown = 319;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEnterAlt = 3;

// The toolkit's codes of the arrow and keypad keys (wx 3.2). The key-event handler
// checks them against the toolkit's own constants at compile time.
inline constexpr int kToolkitUp = 315;
inline constexpr int kToolkitDown = 317;
inline constexpr int kToolkitNumpadEnter = 370;
inline constexpr int kToolkitNumpadUp = 377;
inline constexpr int kToolkitNumpadDown = 379;

// A toolkit key code as KeyDispatch takes it: Up and Down (also on the keypad) become
// the list codes 317 and 319, keypad Enter becomes 13, every other code stays. One
// translation only: the toolkit's Down code equals the list-up code.
int TranslateKeyCode(int toolkitcode);

// Runs the command bound to code, or moves or plays the List window's selection.
// 0 when the code was used, 1 when it was not (the caller passes the key on).
int KeyDispatch(int code);

// The PlayIndex command: asks for a song number in the Prompt Number window; the
// dispatch is suspended while the prompt is open.
void OnKeyPlayIndex();
// The Prompt Number window closed: the prompt is no longer pending, keys run again.
void PlayIndexPromptClosed();
// True while a Play Index prompt is pending.
bool PlayIndexPromptPending();

// Tools > Edit Key Bindings: opens the editor on the key-bindings file (written with
// the factory keys first when it is missing). Nothing while the editor is open.
void OnMenuEditKeyBindings();
// Tools > Blank Key Bindings: after confirmation, writes the file without keys, loads
// it and opens it in the editor.
void OnMenuBlankKeyBindings();
