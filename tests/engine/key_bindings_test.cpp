// The command table and its key-bindings file: the factory file byte for byte, the
// round trip, the load results and their texts, duplicates, the blank file and the
// key hints.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "commands_fixture.h"
#include "screen/ids.h"
#include "screen/widget_access.h"

namespace {

// Checks the command table g_keybindings, the text file it is saved to and loaded from, and the
// key hints made from it. A key belongs to a command by position: pair n of double quotes in the
// file is entry n of the table, and the names between the pairs are only for the reader. The tests
// index the table by number as well, so reordering the commands breaks both them and the expected
// file text. Where a load is under test, FactoryKeyBindings often runs first, so that changed keys
// must have come from the file.
const char kHelp[] =
    "This file is created by Sonivar and will be\nrestored with factory settings if deleted.\n"
    "\nEdit between the double-quotes the keyboard\ncharacter that you wish to use as a "
    "shortcut\nto the function next to it.\n\nDo not use the double-quote character as a "
    "shortcut.\n\nTo disable a shortcut to a function put nothing\n(no space) between the "
    "double-quotes.\n\nDo not change the order of the functions.";

// The factory file's bindings part, as the user reads it.
const char kFactoryBindings[] =
    "CONTROLS  Quit\"Q\"  Prev\"y\"  Play\"x\"  Pause\"c\"  Stop\"v\"  Next\"b\"  PlayCd\"N\"  "
    "EjectCd\"M\"  "
    "\n\nSETTINGS  Repeat\"r\"  Random\"s\"  ReptPlayed\"j\"  LooopLoaded\"n\"  LoopList\"o\"  "
    "SinglePlay\"1\"  HiPriority\"g\"  TitleInfo\"a\"  "
    "\n\nLIST  Window\"q\"  Info\"w\"  List\"t\"  Load\"u\"  Song\"p\"  ScrollUp\"i\"  "
    "ScrollDown\"k\"  PlaySelection(Enter)  ZeroList\"P\"  "
    "\n\nEQUALIZER  \"E\"  Window\"e\"  31Bands\"A\"  Extra\"B\"  Reset\"C\"  Invert\"D\"  "
    "Preset1\"G\"  Preset2\"H\"  Preset3\"J\"  Preset4\"K\"  "
    "\n\nEFFECTS  \"F\"  Window\"f\"  "
    "\n\nPITCH  \"R\"  Down\"3\"  Down2\"4\"  Up2\"5\"  Up\"6\"  Reset\"7\"  "
    "\n\nTEMPO  \"T\"  Down\"8\"  Up\"9\"  Reset\"0\"  "
    "\n\nSPEED  \"Z\"  Down\"U\"  Up\"I\"  Reset\"O\"  "
    "\n\nFILE OUT  Window\"Y\"  "
    "\n\nVIEW  KeyBindings\"h\"  Catalog\"2\"  Readme\"d\"  About\"m\"  Log\"z\"  ClearLog\"S\"  "
    "\n\nWINDOW SIZES  Alt\"X\"  Saved\"V\"  Default\"W\"  Factory\"(\"  "
    "\n\nFILE  OpenList\"-\"  MakeList\"L\"  SaveListAs\"+\"  PlayFile\"l\"  PlayIndex\"?\"  "
    "\n\nVOLUME  VolumeDown\",\"  VolumeUp\".\"  ";

// The file names its own path between the bindings and the help, so the expected text depends on
// the test's home folder.
std::string FactoryFile(const std::string& path) {
  return std::string(kFactoryBindings) + "\n\n" + path + "\n" + kHelp;
}

// A file of count quote pairs: the first keys given, the rest empty pairs.
std::string PairsFile(int count, const std::string& keys) {
  // A count of 3 with the keys "ab" gives x"a", x"b" and x"", each followed by two spaces. The x
  // stands where a command name would be.
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "x\"";
    if (i < static_cast<int>(keys.size())) text += keys[i];
    text += "\"  ";
  }
  return text;
}

// Character i is the key of command i, so a test can change one key by index before writing the
// file.
std::string FactoryKeys() {
  std::string keys;
  for (const KeyBinding& b : kFactoryKeyBindings) keys += static_cast<char>(b.key);
  return keys;
}

using KeyBindings = CommandsTest;

TEST_F(KeyBindings, FactoryTableHasUniqueNamesKeysAndHintPlaces) {
  std::set<std::string> names;
  std::set<int> keys, menus, controls;
  for (const KeyBinding& b : g_keybindings) {
    SCOPED_TRACE(b.name);
    EXPECT_TRUE(names.insert(b.name).second);
    EXPECT_TRUE(keys.insert(b.key).second);
    // Space and the double quote are ruled out along with unprintable characters; the quote would
    // end its own pair in the file.
    EXPECT_GT(b.key, ' ');
    EXPECT_LE(b.key, '~');
    EXPECT_NE(b.key, '"');
    EXPECT_NE(b.action, nullptr);
    // 0 means that the command has no menu item, and for controlid no label, so 0 may occur many
    // times.
    if (b.menuid != 0) {
      EXPECT_TRUE(menus.insert(b.menuid).second);
      EXPECT_GE(b.menuid, MENU_ABOUT);
      EXPECT_LE(b.menuid, MENU_README);
    }
    if (b.controlid != 0) {
      EXPECT_TRUE(controls.insert(b.controlid).second);
    }
  }
  EXPECT_EQ(names.size(), 68u);
  // Six button labels and fifteen Effects hint labels.
  EXPECT_EQ(controls.size(), 21u);
  for (int id = ID_LABELQUIT; id <= ID_LABELNEXT; ++id) EXPECT_EQ(controls.count(id), 1u) << id;
  for (int id = kFxHintFirst; id <= kFxHintLast; ++id) EXPECT_EQ(controls.count(id), 1u) << id;
}

TEST_F(KeyBindings, MissingFileIsWrittenWithFactoryKeysByteForByte) {
  g_keybindings[9].key = 'Z';  // whatever the table held: the factory keys are written
  // 2 reports a missing file that was replaced by the factory one.
  EXPECT_EQ(LoadKeyBindings(0), 2);
  EXPECT_EQ(ReadFile(g_keybindingspath), FactoryFile(g_keybindingspath));
  EXPECT_TRUE(Logged("SaveKeyBindings factory settings '" + g_keybindingspath + "'"));
  EXPECT_EQ(g_keybindings[9].key, 's');
  // The load that follows reads it back without a complaint.
  EXPECT_EQ(LoadKeyBindings(0), 0);
  EXPECT_FALSE(Logged("VerifyKeyBindings"));
}

TEST_F(KeyBindings, SavedFileLoadsAndSavesAgainUnchanged) {
  std::string keys = FactoryKeys();
  keys[2] = '&';   // Play
  keys[30] = '\'';  // EqPreset1
  // Key 0 is an unbound command. It is written as an empty pair, which keeps the pairs after it at
  // their positions.
  keys[50] = 0;    // FileOutWindow unbound
  for (int i = 0; i < kKeyBindingCount; ++i) g_keybindings[i].key = static_cast<unsigned char>(keys[i]);
  ASSERT_EQ(SaveKeyBindings(0), 0);
  const std::string first = ReadFile(g_keybindingspath);
  EXPECT_NE(first.find("Play\"&\"  Pause"), std::string::npos);
  EXPECT_NE(first.find("FILE OUT  Window\"\"  "), std::string::npos);
  // Takes the edited keys out of the table, so that they can come back only through the file.
  FactoryKeyBindings();
  ASSERT_EQ(LoadKeyBindings(0), 0);
  for (int i = 0; i < kKeyBindingCount; ++i)
    EXPECT_EQ(g_keybindings[i].key, static_cast<unsigned char>(keys[i])) << g_keybindings[i].name;
  ASSERT_EQ(SaveKeyBindings(0), 0);
  EXPECT_EQ(ReadFile(g_keybindingspath), first);
}

TEST_F(KeyBindings, LoadTakesTheFirstCharacterOfEachPairByPosition) {
  struct Case {
    const char* what;
    std::string text;
    int command;
    int key;
  };
  // The zero-byte row gives its length, 9, because the string would otherwise end at that byte. In
  // the last row the name Next stands first, yet its z goes to command 0, which is Quit.
  const Case cases[] = {
      {"two characters bind the first", PairsFile(68, "ab"), 0, 'a'},
      {"the second pair", PairsFile(68, "ab"), 1, 'b'},
      {"adjacent quotes: no key", PairsFile(68, "ab"), 2, 0},
      {"a zero byte reads as a space", std::string("Quit\"\0\"  ", 9) + PairsFile(67, ""), 0, ' '},
      {"names are not read", "Next\"z\"  " + PairsFile(67, ""), 0, 'z'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FactoryKeyBindings();
    WriteFile(g_keybindingspath, c.text);
    EXPECT_EQ(LoadKeyBindings(0), 0);
    EXPECT_EQ(g_keybindings[c.command].key, c.key);
  }
  // Two characters between the quotes: the second one is ignored, not the next pair.
  WriteFile(g_keybindingspath, "Quit\"ab\"  Prev\"c\"  " + PairsFile(66, ""));
  EXPECT_EQ(LoadKeyBindings(0), 0);
  EXPECT_EQ(g_keybindings[0].key, 'a');
  EXPECT_EQ(g_keybindings[1].key, 'c');
}

TEST_F(KeyBindings, LoadResultsAndTheirTexts) {
  // Spelled out instead of taken from g_keybindingspath, so the place where the program looks for
  // the file is checked too.
  const std::string path = home_ / "svsettings/svkeybindings.txt";
  struct Case {
    const char* what;
    const char* file;  // null: no file at all
    int interactive;
    int result;
    const char* logged;    // "%s" stands for the path
    const char* warning;   // shown, or ""
    int key0, key1, key2;  // the first three keys afterwards
  };
  // At startup a short file changes only the commands it has pairs for, and a file without pairs
  // is replaced by the factory one with result 3. After an edit the commands without a pair lose
  // their keys, a warning is shown, the file is not replaced and the result is 0.
  const Case cases[] = {
      {"no quotes at startup", "no pairs here", 0, 3,
       "LoadKeyBindings found no entries in '%s', set factory bindings", "", 'Q', 'y', 'x'},
      {"two pairs at startup keep the rest", "\"1\" \"2\"", 0, 0,
       "LoadKeyBindings only found 2 entries instead of 68 in '%s'", "", '1', '2', 'x'},
      {"an unclosed pair ends the entries", "\"1\" \"2\" \"3", 0, 0,
       "LoadKeyBindings only found 2 entries instead of 68 in '%s'", "", '1', '2', 'x'},
      {"no quotes after an edit", "no pairs here", 1, 0, nullptr,
       "LoadKeyBindings found no entries (no double-quote pairs)", 0, 0, 0},
      {"two pairs after an edit clear the rest", "\"1\" \"2\"", 1, 0, nullptr,
       "LoadKeyBindings only found 2 entries (double-quote pairs) instead of 68", '1', '2', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the warnings of the row before, so the one counted below belongs to this row.
    headless::Reset();
    FactoryKeyBindings();
    WriteFile(path, c.file);
    EXPECT_EQ(LoadKeyBindings(c.interactive), c.result);
    if (c.logged != nullptr) {
      std::string text = c.logged;
      text.replace(text.find("%s"), 2, path);
      EXPECT_TRUE(Logged(text)) << text;
    }
    const std::vector<std::string> warnings = headless::Warnings();
    if (*c.warning != '\0') {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0], c.warning);
    } else {
      EXPECT_TRUE(warnings.empty());
    }
    EXPECT_EQ(g_keybindings[0].key, c.key0);
    EXPECT_EQ(g_keybindings[1].key, c.key1);
    EXPECT_EQ(g_keybindings[2].key, c.key2);
    if (c.result == 3) {
      EXPECT_EQ(ReadFile(path), FactoryFile(path));
    }
  }
}

TEST_F(KeyBindings, LoadFailures) {
  g_keybindingspath.clear();
  EXPECT_EQ(LoadKeyBindings(0), 1);
  EXPECT_TRUE(Logged("LoadKeyBindings cannot load settings, no file name"));

  // A folder in the file's place opens but cannot be read.
  g_keybindingspath = home_ / "svsettings";
  // 21 is EISDIR on Linux. The failed load must leave the factory keys in the table.
  EXPECT_EQ(LoadKeyBindings(0), 1);
  EXPECT_TRUE(Logged("LoadKeyBindings fread errno=21 '" + g_keybindingspath + "'"));
  EXPECT_EQ(g_keybindings[0].key, 'Q');
}

TEST_F(KeyBindings, SaveFailuresLeaveTheTableAlone) {
  g_keybindingspath = home_ / "nofolder/svkeybindings.txt";
  // A successful save with 1 empties the table, as the blank file test shows. Here the file cannot
  // be opened (2 is ENOENT), so Quit must keep its Q.
  EXPECT_EQ(SaveKeyBindings(1), 1);
  EXPECT_TRUE(Logged("SaveKeyBindings fopen errno=2 '" + g_keybindingspath + "'"));
  EXPECT_EQ(g_keybindings[0].key, 'Q');

  // A full device takes the file's first piece short.
  g_keybindingspath = "/dev/full";
  // Linux lets /dev/full be opened but fails writes to it, so this reaches the write error and not
  // the open error above.
  EXPECT_EQ(SaveKeyBindings(0), 1);
  EXPECT_TRUE(Logged("SaveKeyBindings blocks=0 fwrite '/dev/full'"));
}

TEST_F(KeyBindings, DuplicateKeyIsReportedAndKept) {
  std::string keys = FactoryKeys();
  // PlaySelection(Enter) has no quotes and takes no position, which puts ZeroList at 23. It gives
  // up its P here, so P turns up among the unused keys in the warning below.
  keys[23] = 's';  // ZeroList gets Random's key
  WriteFile(g_keybindingspath, PairsFile(68, keys));
  const std::string text = "VerifyKeyBindings duplicate key 's' (0x73) for Random and ZeroList";

  EXPECT_EQ(LoadKeyBindings(0), 0);
  EXPECT_TRUE(Logged(text));
  EXPECT_TRUE(headless::Warnings().empty());
  EXPECT_EQ(VerifyKeyBindings(0), 1);
  EXPECT_EQ(g_keybindings[23].key, 's');

  // With 1 the duplicate is shown as a warning too, with the free keys added, and the load still
  // returns 0.
  EXPECT_EQ(LoadKeyBindings(1), 0);
  ASSERT_EQ(headless::Warnings().size(), 1u);
  EXPECT_EQ(headless::Warnings()[0], text + "\n\nunused keys :\n!#$%&')*/:;<=>@P[\\]^_`{|}~");
}

TEST_F(KeyBindings, UnusedKeysOfTheFactoryAndAnEmptyTable) {
  std::string unused;
  UnusedKeys(&unused);
  EXPECT_EQ(unused, "!#$%&')*/:;<=>@[\\]^_`{|}~");
  EXPECT_EQ(VerifyKeyBindings(1), 0);
  for (KeyBinding& b : g_keybindings) b.key = 0;
  UnusedKeys(&unused);
  // '!' to '~' is 94 characters, and 93 without the double quote. With 68 commands bound, the list
  // above has 93 - 68 = 25. The same string is passed both times, so UnusedKeys must replace its
  // content and not add to it.
  EXPECT_EQ(unused.size(), 93u);
  EXPECT_EQ(unused.find('"'), std::string::npos);
}

TEST_F(KeyBindings, BlankFileHasEmptyPairsAndLoadsWithoutKeys) {
  ASSERT_EQ(SaveKeyBindings(1), 0);
  EXPECT_TRUE(Logged("SaveKeyBindings blank file '" + g_keybindingspath + "'"));
  // Writing the blank file empties the table as well, without waiting for a load.
  for (const KeyBinding& b : g_keybindings) EXPECT_EQ(b.key, 0) << b.name;
  const std::string text = ReadFile(g_keybindingspath);
  // rfind from position 0 can match only at the very start, so this checks how the file begins.
  EXPECT_EQ(text.rfind("CONTROLS  Quit\"\"  Prev\"\"  Play\"\"  ", 0), 0u);
  EXPECT_NE(text.find("\n\nEQUALIZER  \"\"  Window\"\"  31Bands\"\"  "), std::string::npos);
  FactoryKeyBindings();
  EXPECT_EQ(LoadKeyBindings(0), 0);
  for (const KeyBinding& b : g_keybindings) EXPECT_EQ(b.key, 0) << b.name;
  // 68 keys of 0 do not count as duplicates of each other, and 68 empty pairs are a complete file,
  // so neither function has anything to log.
  EXPECT_FALSE(Logged("VerifyKeyBindings"));
  EXPECT_FALSE(Logged("LoadKeyBindings"));
}

// ---- Key hints ------------------------------------------------------------------------

class KeyHintsTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    headless::SetWindow(WINDOWMAIN, true);
  }
  static std::string Label(int item) {
    char buffer[256];
    MenuGetLabel(item, buffer, sizeof buffer);
    return buffer;
  }
};

TEST_F(KeyHintsTest, MenuLabelsGainOneHintAndLoseItWithTheKeyboardOff) {
  MenuSetLabel(MENU_STOP, "Stop");
  MenuSetLabel(MENU_QUIT, "Quit");
  MenuSetLabel(MENU_SAVESETTINGS, "Save Settings");
  MenuSetLabel(MENU_PLAY, "Play");
  // A single & in a menu label is commonly taken as a shortcut mark, so the hint for this key has
  // to show it doubled.
  g_keybindings[2].key = '&';
  MenuKeyHints();
  MenuKeyHints();  // a second pass replaces the hint
  EXPECT_EQ(Label(MENU_STOP), "Stop 'v'");
  EXPECT_EQ(Label(MENU_PLAY), "Play '&&'");
  EXPECT_EQ(Label(MENU_QUIT), "Quit");  // never hinted
  EXPECT_EQ(Label(MENU_SAVESETTINGS), "Save Settings");
  EXPECT_EQ(Label(MENU_STOP).find('\t'), std::string::npos);

  g_keybindings[4].key = 0;
  MenuKeyHints();
  EXPECT_EQ(Label(MENU_STOP), "Stop");
  // Stop has its key back, so a missing hint after the next pass can be due only to usekeyboard.
  g_keybindings[4].key = 'v';
  g_sets.usekeyboard = 0;
  MenuKeyHints();
  EXPECT_EQ(Label(MENU_STOP), "Stop");
  EXPECT_EQ(Label(MENU_PLAY), "Play");
}

TEST_F(KeyHintsTest, ButtonAndEffectsLabels) {
  headless::SetWindow(WINDOWFX, true);
  ButtonKeyHints();
  EffectsKeyHints();
  const char* const hinted[] = {"Quit'Q'", "Prev'y'", "Play'x'", "Pause'c'", "Stop'v'", "Next'b'"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_LABELQUIT + i), hinted[i]);
  EXPECT_EQ(headless::ControlText(WINDOWFX, 6291), "'F'");
  EXPECT_EQ(headless::ControlText(WINDOWFX, 6293), "'6'");
  EXPECT_EQ(headless::ControlText(WINDOWFX, 6305), "'O'");

  // Without the keyboard the button labels fall back to their names, while the Effects labels hold
  // nothing but the hint and become empty.
  g_sets.usekeyboard = 0;
  KeyHints();
  const char* const plain[] = {"Quit", "Prev", "Play", "Pause", "Stop", "Next"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_LABELQUIT + i), plain[i]);
  for (int id = kFxHintFirst; id <= kFxHintLast; ++id) EXPECT_EQ(headless::ControlText(WINDOWFX, id), "") << id;
}

TEST_F(KeyHintsTest, EffectsHintsOnlyWhileTheWindowExists) {
  // SetUp opens only the main window here, so no label text may be set.
  EffectsKeyHints();
  EXPECT_TRUE(headless::CallsNamed("StaticTextSetText").empty());
}

}  // namespace
