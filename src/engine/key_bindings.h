// The command table and its key-bindings file.
//
// 68 keyboard commands, each bound to one character. The key-bindings file
// (svsettings/svkeybindings.txt) holds one double-quoted character per command in the
// fixed order of the table; the names written next to the quotes are for the reader
// only, keys are taken by position. GUI thread.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kKeyBindingCount = 68;

// One command of the table.
struct KeyBinding {
  int32_t key;            // bound character code 0..255; 0: no key
  const char* name;       // the command's name
  const char* shortname;  // written into the file instead of the name when not null
  void (*action)(int index);  // runs the command; index is its place in the table
  int32_t menuid;         // the menu item that shows the key hint, 0 for none
  int32_t controlid;      // the text control that shows the key hint, 0 for none
};

extern KeyBinding g_keybindings[kKeyBindingCount];

// Fills the command table with the factory keys (all six fields).
void FactoryKeyBindings();
// Writes the key-bindings file from the table; with blank set every key is cleared
// first (after the file opened). 0 written, 1 failed (logged).
int SaveKeyBindings(int blank);
// Reads the key-bindings file into the keys of the table. interactive: the user has
// just saved the file in the editor (problems are shown as warnings). 0 read, 1 failed
// to read, 2 the file was missing and the factory file has just been written, 3 it
// held no bindings and the factory file has just been written (not interactive only).
int LoadKeyBindings(int interactive);
// Reports the first key bound twice (logged, or shown with the unused keys when
// interactive). 0 when no key is bound twice, else 1. The duplicate stays: the
// command earlier in the table wins.
int VerifyKeyBindings(int interactive);
// Every printable character from '!' to '~' except the double quote that no command
// is bound to, in code order.
void UnusedKeys(std::string* text);

// Key hints: the menu item labels, the six main-window button labels and the Effects
// window's hint labels show the keys while "Use Keyboard" is on.
void MenuKeyHints();
void ButtonKeyHints();
void EffectsKeyHints();
// All three.
void KeyHints();
