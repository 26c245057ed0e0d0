/*
 * Keeps the keys of the command table in a text file and shows them in the labels of menus and
 * windows. SaveKeyBindings writes one quoted character per command in table order, and
 * LoadKeyBindings puts the first character of each pair back by position alone, so the order of
 * the table is the format of the file. A load that returns 0 ends by rewriting the hints. The hint
 * functions depend on the Use Keyboard setting too, so they must run again when it changes.
 */
#include "engine/key_bindings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/app_paths.h"
#include "engine/key_commands.h"
#include "core/text_format.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"

// Starts zeroed, with null names and actions. FactoryKeyBindings must fill it before
// SaveKeyBindings runs, because CommandText appends the name, and a load sets nothing but keys.
KeyBinding g_keybindings[kKeyBindingCount];

namespace {

constexpr char kQuote = '"';

// The headings written before the command with that index.
struct Section {
  int index;
  const char* text;
};
// The indexes follow the order of the command table, so a command inserted there moves the
// headings after it. A heading must not hold a double quote: the loader counts pairs from the
// start of the file, and an extra quote would shift the keys behind it.
constexpr Section kSections[] = {
    {0, "CONTROLS  "},           {8, "\n\nSETTINGS  "},   {16, "\n\nLIST  "},
    {23, "PlaySelection(Enter)  "}, {24, "\n\nEQUALIZER  "}, {34, "\n\nEFFECTS  "},
    {36, "\n\nPITCH  "},         {42, "\n\nTEMPO  "},     {46, "\n\nSPEED  "},
    {50, "\n\nFILE OUT  "},      {51, "\n\nVIEW  "},      {57, "\n\nWINDOW SIZES  "},
    {61, "\n\nFILE  "},          {66, "\n\nVOLUME  "},
};

constexpr char kHelpText[] =
    "This file is created by Sonivar and will be\nrestored with factory settings if "
    "deleted.\n\nEdit between the double-quotes the keyboard\ncharacter that you wish to use "
    "as a shortcut\nto the function next to it.\n\nDo not use the double-quote character as a "
    "shortcut.\n\nTo disable a shortcut to a function put nothing\n(no space) between the "
    "double-quotes.\n\nDo not change the order of the functions.";

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// One command as the file has it, with the heading that comes before it.
std::string CommandText(int index) {
  std::string text;
  for (const Section& s : kSections)
    if (s.index == index) text += s.text;
  // An empty shortname differs from a null one: command 24 then has just its heading and key,
  // EQUALIZER "E", while command 25 gives Window"e". A key of 0 writes an empty pair, which keeps
  // the later commands at their positions.
  const KeyBinding& b = g_keybindings[index];
  text += b.shortname != nullptr ? b.shortname : b.name;
  text += kQuote;
  if (b.key != 0) text += static_cast<char>(b.key);
  text += kQuote;
  text += "  ";
  return text;
}

std::string PathLine(const std::string& path) { return "\n\n" + path + "\n"; }

bool KeyboardOn() { return svSetLoad(g_sets.usekeyboard) != 0; }

// The key of the first command with the field equal to id, or 0.
int KeyOf(int32_t KeyBinding::*field, int id) {
  for (const KeyBinding& b : g_keybindings)
    if (b.*field == id) return b.key;
  return 0;
}

// The hint text of a key inside a menu label: '&' doubled, so GTK shows it.
std::string MenuKeyText(int key) {
  std::string text = " '";
  text += static_cast<char>(key);
  if (key == '&') text += '&';
  text += '\'';
  return text;
}

}  // namespace

void FactoryKeyBindings() {
  for (int i = 0; i < kKeyBindingCount; ++i) g_keybindings[i] = kFactoryKeyBindings[i];
}

int SaveKeyBindings(int blank) {
  const std::string& path = g_keybindingspath;
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    svLog("SaveKeyBindings fopen errno=%d '%s'", errno, path.c_str());
    return 1;
  }
  // Unbuffered, so that a full disk shows as a short write of the piece it cuts.
  std::setvbuf(f.get(), nullptr, _IONBF, 0);
  // Done once the file is open, so a file that cannot be opened leaves the keys in use as they
  // were.
  if (blank != 0)
    for (KeyBinding& b : g_keybindings) b.key = 0;
  std::vector<std::string> pieces;
  for (int i = 0; i < kKeyBindingCount; ++i) pieces.push_back(CommandText(i));
  pieces.push_back(PathLine(path));
  pieces.push_back(kHelpText);
  for (const std::string& piece : pieces) {
    const std::size_t written = std::fwrite(piece.data(), 1, piece.size(), f.get());
    if (written != piece.size()) {
      f.reset();
      svLog("SaveKeyBindings blocks=%d fwrite '%s'", static_cast<int>(written), path.c_str());
      return 1;
    }
  }
  f.reset();
  if (blank != 0)
    svLog("SaveKeyBindings blank file '%s'", path.c_str());
  else
    svLog("SaveKeyBindings factory settings '%s'", path.c_str());
  return 0;
}

int LoadKeyBindings(int interactive) {
  const std::string& path = g_keybindingspath;
  if (path.empty()) {
    svLog("LoadKeyBindings cannot load settings, no file name");
    return 1;
  }
  // The inner block closes the file before the text is parsed, since a file without pairs is
  // written anew further down under the same path.
  std::vector<char> text;
  {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
      FactoryKeyBindings();
      SaveKeyBindings(0);
      return 2;
    }
    struct stat st {};
    if (fstat(fileno(f.get()), &st) != 0) {
      svLog("LoadKeyBindings fread errno=%d '%s'", errno, path.c_str());
      return 1;
    }
    const long size = static_cast<long>(st.st_size);
    try {
      text.resize(static_cast<std::size_t>(size) + 1);
    } catch (const std::bad_alloc&) {
      svLog("LoadKeyBindings SVMALLOC %d failed", static_cast<int>(size + 1));
      return 1;
    }
    errno = 0;
    if (std::fread(text.data(), 1, static_cast<std::size_t>(size), f.get()) !=
        static_cast<std::size_t>(size)) {
      svLog("LoadKeyBindings fread errno=%d '%s'", errno, path.c_str());
      return 1;
    }
    // strchr stops at a zero byte, so one inside the file would hide the pairs after it; a space
    // in its place lets the search go on.
    for (long i = 0; i < size; ++i)
      if (text[i] == '\0') text[i] = ' ';
    text[size] = '\0';
  }

  // Keys by position: the first character of each pair of quotes.
  int found = 0;
  const char* open = std::strchr(text.data(), kQuote);
  while (open != nullptr && found < kKeyBindingCount) {
    const char* close = std::strchr(open + 1, kQuote);
    if (close == nullptr) break;
    // An empty pair gives 0 and a longer text its first character, so "ab" binds a. The unsigned
    // cast keeps a byte such as 0xE9 at 233 instead of a negative number, within the codes
    // KeyDispatch looks up.
    g_keybindings[found++].key = close == open + 1 ? 0 : static_cast<unsigned char>(open[1]);
    open = std::strchr(close + 1, kQuote);
  }

  if (interactive != 0) {
    if (found == 0) {
      ShowWarning("LoadKeyBindings found no entries (no double-quote pairs)");
      for (KeyBinding& b : g_keybindings) b.key = 0;
    } else if (found < kKeyBindingCount) {
      ShowWarning(StrFormat("LoadKeyBindings only found %d entries (double-quote pairs) "
                            "instead of %d",
                            found, kKeyBindingCount)
                      .c_str());
      // The user's edit counts as it stands, so commands without a pair lose the key they had. A
      // load that is not interactive leaves them the key already in the table.
      for (int i = found; i < kKeyBindingCount; ++i) g_keybindings[i].key = 0;
    } else {
      VerifyKeyBindings(1);
    }
  } else {
    if (found == 0) {
      FactoryKeyBindings();
      SaveKeyBindings(0);
      svLog("LoadKeyBindings found no entries in '%s', set factory bindings", path.c_str());
      return 3;
    }
    if (found < kKeyBindingCount)
      svLog("LoadKeyBindings only found %d entries instead of %d in '%s'", found,
            kKeyBindingCount, path.c_str());
    VerifyKeyBindings(0);
  }
  MenuKeyHints();
  EffectsKeyHints();
  ButtonKeyHints();
  return 0;
}

int VerifyKeyBindings(int interactive) {
  for (int i = 0; i < kKeyBindingCount; ++i) {
    const int key = g_keybindings[i].key;
    // 0 means no key, so several commands may share it without being duplicates.
    if (key == 0) continue;
    for (int j = i + 1; j < kKeyBindingCount; ++j) {
      if (g_keybindings[j].key != key) continue;
      std::string text = StrFormat("VerifyKeyBindings duplicate key '%c' (0x%x) for %s and %s",
                                   static_cast<char>(key), static_cast<unsigned>(key),
                                   g_keybindings[i].name, g_keybindings[j].name);
      if (interactive == 0) {
        svLog("%s", text.c_str());
        return 1;
      }
      std::string unused;
      UnusedKeys(&unused);
      if (!unused.empty()) text += "\n\nunused keys :\n" + unused;
      ShowWarning(text.c_str());
      return 1;
    }
  }
  return 0;
}

void UnusedKeys(std::string* text) {
  text->clear();
  for (int c = '!'; c <= '~'; ++c) {
    if (c == kQuote) continue;
    bool bound = false;
    for (const KeyBinding& b : g_keybindings) bound = bound || b.key == c;
    if (!bound) *text += static_cast<char>(c);
  }
}

void MenuKeyHints() {
  const bool on = KeyboardOn();
  for (int item = 1; item <= MENU_LAST; ++item) {
    // The items from MENU_RECENT_FIRST to MENU_QUIT keep their labels: the cut at the first
    // apostrophe below would shorten a label there that holds one. The Quit command's menu item
    // therefore shows no hint.
    if (item >= MENU_RECENT_FIRST && item <= MENU_QUIT) continue;
    char buffer[kMessageSize];
    MenuGetLabel(item, buffer, sizeof buffer);
    std::string label = buffer;
    if (label.empty()) continue;  // no menu bar, or no such item
    // An earlier hint and the space before it go.
    const std::size_t quote = label.find('\'');
    // Cuts the apostrophe and the one character before it: Play 'x' has its quote at position 5
    // and is cut to length 4. Without this each call would add another hint.
    if (quote != std::string::npos) label.resize(quote > 0 ? quote - 1 : 0);
    const int key = KeyOf(&KeyBinding::menuid, item);
    if (on && key != 0) label += MenuKeyText(key);
    MenuSetLabel(item, label.c_str());
  }
}

void ButtonKeyHints() {
  if (!WindowExists(WINDOWMAIN)) return;
  // The words stand in the order of the control ids from ID_LABELQUIT up. The labels are built
  // from them anew, so no earlier hint has to be cut off.
  static const char* const kWords[] = {"Quit", "Prev", "Play", "Pause", "Stop", "Next"};
  const bool on = KeyboardOn();
  for (int i = 0; i < 6; ++i) {
    const int id = ID_LABELQUIT + i;
    std::string label = kWords[i];
    const int key = KeyOf(&KeyBinding::controlid, id);
    if (on && key != 0) label += StrFormat("'%c'", static_cast<char>(key));
    StaticTextSetText(WINDOWMAIN, id, label.c_str());
  }
}

void EffectsKeyHints() {
  if (!WindowExists(WINDOWFX)) return;
  const bool on = KeyboardOn();
  for (int id = kFxHintFirst; id <= kFxHintLast; ++id) {
    const int key = KeyOf(&KeyBinding::controlid, id);
    // These controls hold nothing but the hint, so an empty text removes it when the keyboard is
    // off or the command has no key.
    const std::string text = on && key != 0 ? StrFormat("'%c'", static_cast<char>(key)) : "";
    StaticTextSetText(WINDOWFX, id, text.c_str());
  }
}

void KeyHints() {
  MenuKeyHints();
  ButtonKeyHints();
  EffectsKeyHints();
}
