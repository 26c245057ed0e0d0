// The key dispatch: toolkit code translation, commands run through the table, the
// List window's selection keys, Enter, the Play Index prompt and the editor commands.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "commands_fixture.h"
#include "engine/transport_windows.h"
#include "screen/ids.h"
#include "screen/widget_access.h"

namespace {

// Feeds key codes to KeyDispatch and checks its return value, 0 when the key was taken and 1 when
// it passes on, together with the settings changed and the notice left in the main window's title.
// Windows are headless, so results are read back from titles, control values and recorded calls.
// Settings, key bindings and playback state are globals that the commands share, so SetUp lays
// known values over the base fixture's before each test. Selection tests must fill the List window
// first, since without it the arrows and Enter pass on.
class KeyDispatchTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    headless::SetWindow(WINDOWMAIN, true);
    // Ten songs bound the selection moves and give the "1 to 10" of the Play Index prompt.
    g_nsongs = 10;
    g_nloaded = 0;
    g_request = 0;
    g_jump = 0;
    // Not zero, so that a test can tell whether the played count was reset.
    g_nplayed = 3;
    g_abloop = 0;
  }
  // These globals outlive the fixture object, so they are cleared here, before the base fixture
  // takes down its own state.
  void TearDown() override {
    g_nsongs = 0;
    g_request = 0;
    CommandsTest::TearDown();
  }
  static std::string Title() { return headless::WindowTitle(WINDOWMAIN); }
  // The List window in a view (listflags view bits) with rows rows.
  static void ListWindow(int view, int rows) {
    headless::SetWindow(WINDOWLIST, true);
    // Assigned, not or-ed in, so that a later call leaves just the new view's bit set.
    g_sets.listflags = 1 | view;
    // Clearing first lets the helper be called again on a filled window. The rows share one text
    // because these tests look at row numbers alone.
    ListClear(WINDOWLIST, ID_LISTCTRL);
    for (int i = 0; i < rows; ++i) ListAppend(WINDOWLIST, ID_LISTCTRL, "row");
  }
};

// 317 is both the toolkit's Down and the value of kKeyListUp. Up, 315, becomes 317; a second pass
// would turn that into kKeyListDown, so a translated code must not be translated again.
TEST(KeyTranslation, ArrowsAndKeypadOnceEveryOtherCodeStays) {
  struct Case {
    int toolkit;
    int dispatch;
  };
  const Case cases[] = {
      {315, kKeyListUp},   // Up
      {317, kKeyListDown}, // Down: the same number as the list-up code, translated once
      {377, kKeyListUp},   // keypad Up
      {379, kKeyListDown}, // keypad Down
      {370, kKeyEnter},    // keypad Enter
      {13, 13},           {'a', 'a'},
      {316, 316},          // Right
      {319, 319},          {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TranslateKeyCode(c.toolkit), c.dispatch) << c.toolkit;
}

TEST_F(KeyDispatchTest, OnOffCommandsFlipTheirSettingAndShowTheNewState) {
  struct Case {
    int key;
    // A pointer to member lets one loop read whichever setting the key belongs to.
    int32_t Settings::*field;
    // Needed because 'E', 'A' and 'B' share eqflags with bits 1, 4 and 8; the mask keeps one key's
    // check apart from the other two.
    int32_t bit;
    const char* on;
    const char* off;
  };
  const Case cases[] = {
      {'s', &Settings::random, 1, "key : Random on", "key : Random off"},
      {'j', &Settings::repeatplayed, 1, "key : RepeatPlayed on", "key : RepeatPlayed off"},
      {'n', &Settings::looploaded, 1, "key : LoopLoaded on", "key : LoopLoaded off"},
      {'o', &Settings::looplist, 1, "key : LoopList on", "key : LoopList off"},
      {'1', &Settings::singleplay, 1, "key : SinglePlay on", "key : SinglePlay off"},
      {'g', &Settings::highpriority, 1, "key : HighPriority on", "key : HighPriority off"},
      {'E', &Settings::eqflags, 1, "key : Equalizer on", "key : Equalizer off"},
      {'A', &Settings::eqflags, 4, "key : Eq31Bands on", "key : Eq31Bands off"},
      {'B', &Settings::eqflags, 8, "key : EqExtra on", "key : EqExtra off"},
      {'F', &Settings::effectflags, 1, "key : Effects on", "key : Effects off"},
  };
  // The first press must find the bit clear and the second clears it again, so each row leaves its
  // setting off for the next, which matters for the rows that share eqflags.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on);
    EXPECT_EQ(KeyDispatch(c.key), 0);
    EXPECT_EQ(g_sets.*c.field & c.bit, c.bit);
    EXPECT_EQ(Title(), c.on);
    EXPECT_EQ(KeyDispatch(c.key), 0);
    EXPECT_EQ(g_sets.*c.field & c.bit, 0);
    EXPECT_EQ(Title(), c.off);
  }
  // The segment repeat also sets its main-window check.
  EXPECT_EQ(KeyDispatch('r'), 0);
  EXPECT_EQ(g_abloop.load(), 1);
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_ABREPEAT), 1);
  EXPECT_EQ(Title(), "key : Repeat on");
}

// Two separate reasons for a 1: the keyboard switched off while the bindings are intact, then the
// keyboard on with no key bound.
TEST_F(KeyDispatchTest, NothingRunsWithTheKeyboardOffOrForUnboundCodes) {
  g_sets.usekeyboard = 0;
  EXPECT_EQ(KeyDispatch('s'), 1);
  EXPECT_EQ(g_sets.random, 0);
  g_sets.usekeyboard = 1;
  // A key of 0 means unbound. Code 0 is in the list below because it equals every cleared entry,
  // and it must still match none of them.
  for (KeyBinding& b : g_keybindings) b.key = 0;
  for (int code : std::initializer_list<int>{0, 's', '~', 256, 1000}) EXPECT_EQ(KeyDispatch(code), 1) << code;
  EXPECT_EQ(g_sets.random, 0);
}

// The table is searched in order and the first match ends the search. Entry 23 comes after
// Random's, so its copy of 's' has no effect and g_nplayed keeps the 3 from SetUp.
TEST_F(KeyDispatchTest, EarlierCommandWinsADuplicateKey) {
  g_keybindings[23].key = 's';  // ZeroList on Random's key
  EXPECT_EQ(KeyDispatch('s'), 0);
  EXPECT_EQ(g_sets.random, 1);
  EXPECT_EQ(g_nplayed, 3);  // the list was not zeroed
}

// A refused command still returns 0: the key was taken and answered with a notice, so it does not
// pass on to the toolkit.
TEST_F(KeyDispatchTest, StoppedOnlyCommandsWaitForStop) {
  g_playing = 1;
  EXPECT_EQ(KeyDispatch('L'), 0);
  EXPECT_EQ(Title(), "key : MakeList... Stop first");
  EXPECT_EQ(KeyDispatch('N'), 0);
  EXPECT_EQ(Title(), "key : PlayCD... Stop first");
  // The refusal comes before any dialog or warning is raised.
  EXPECT_TRUE(headless::CallsNamed("DirDialog").empty());
  EXPECT_TRUE(headless::Warnings().empty());
  g_playing = 0;
}

TEST_F(KeyDispatchTest, ArrowsMoveTheSelectionInTheSongViews) {
  struct Case {
    const char* what;
    int view;     // listflags view bits
    int rows;     // bound: g_nsongs (view 4) or g_nloaded (view 8)
    int selected; // -1 none
    int code;
    int result;
    int row;      // row selected afterwards, -1: no selection made
  };
  const Case cases[] = {
      {"none selected: row 0", 4, 3, -1, kKeyListDown, 0, 0},
      {"down", 4, 3, 1, kKeyListDown, 0, 2},
      {"not beyond the last row", 4, 3, 2, kKeyListDown, 0, 2},
      {"up", 4, 3, 2, kKeyListUp, 0, 1},
      {"not above row 0", 4, 3, 0, kKeyListUp, 0, 0},
      {"loaded songs", 8, 2, 0, kKeyListDown, 0, 1},
      {"player info passes the key on", 2, 3, 1, kKeyListDown, 1, -1},
      {"song info passes the key on", 16, 3, 1, kKeyListUp, 1, -1},
  };
  // Each row is a fresh start: Reset drops the windows and the recorded calls, so the counts below
  // belong to this row alone and the main window has to be set again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    headless::Reset();
    headless::SetWindow(WINDOWMAIN, true);
    ListWindow(c.view, c.rows);
    // The limit comes from a global count, not from the control, so it has to agree with the rows
    // put in: view 4 goes by g_nsongs, view 8 by g_nloaded.
    g_nsongs = c.view == 4 ? c.rows : 10;
    g_nloaded = c.view == 8 ? c.rows : 0;
    headless::SetListSelection(WINDOWLIST, ID_LISTCTRL, c.selected);
    EXPECT_EQ(KeyDispatch(c.code), c.result);
    const auto selects = headless::CallsNamed("ListSelect");
    if (c.row < 0) {
      EXPECT_TRUE(selects.empty());
    } else {
      // A move stopped at an end still makes its one selection: Down on row 2 of 3 selects row 2
      // again. The assert also guards the access to selects[0].
      ASSERT_EQ(selects.size(), 1u);
      EXPECT_EQ(selects[0].value, c.row);
      EXPECT_EQ(ListGetRowSelected(WINDOWLIST, ID_LISTCTRL), c.row);
      ASSERT_EQ(headless::CallsNamed("ListEnsureVisible").size(), 1u);
    }
  }
  // Without the List window the arrows and Enter pass on.
  headless::SetWindow(WINDOWLIST, false);
  for (int code : {kKeyListUp, kKeyListDown, kKeyEnter, kKeyEnterAlt})
    EXPECT_EQ(KeyDispatch(code), 1) << code;
}

TEST_F(KeyDispatchTest, EnterPlaysTheSelectedSongWhateverTheBindings) {
  ListWindow(4, 10);
  headless::SetListSelection(WINDOWLIST, ID_LISTCTRL, 4);
  g_sets.usekeyboard = 0;
  // Both settings work against Enter: the keyboard is off, and entry 0, Quit, holds 13, the Return
  // code. Enter has to be handled ahead of both.
  g_keybindings[0].key = 13;
  EXPECT_EQ(KeyDispatch(kKeyEnter), 0);
  // The request is the song's index from 0 plus 2, so row 4 gives 6.
  EXPECT_EQ(g_request, 6);  // song 4 of the list, asked for by the play timer
  EXPECT_EQ(WindowExists(WINDOWMAIN), true);  // not Quit
}

// From row 5, 'k' moves down to 6 and two presses of 'i' go back through 5 to 4.
TEST_F(KeyDispatchTest, ScrollCommandsMoveTheSelection) {
  ListWindow(4, 10);
  g_nsongs = 10;
  headless::SetListSelection(WINDOWLIST, ID_LISTCTRL, 5);
  EXPECT_EQ(KeyDispatch('k'), 0);
  EXPECT_EQ(ListGetRowSelected(WINDOWLIST, ID_LISTCTRL), 6);
  EXPECT_EQ(KeyDispatch('i'), 0);
  EXPECT_EQ(KeyDispatch('i'), 0);
  EXPECT_EQ(ListGetRowSelected(WINDOWLIST, ID_LISTCTRL), 4);
  EXPECT_EQ(Title(), "key : List scroll up");
}

// While the prompt is pending, KeyDispatch returns 1 even for Enter, so the keys reach the number
// field instead of running commands.
TEST_F(KeyDispatchTest, PlayIndexPromptSuspendsTheKeysUntilItCloses) {
  EXPECT_EQ(KeyDispatch('?'), 0);
  EXPECT_TRUE(PlayIndexPromptPending());
  ASSERT_TRUE(WindowExists(WINDOWPROMPTNUM));
  EXPECT_EQ(headless::ControlText(WINDOWPROMPTNUM, 6308),
            "Enter the index of a song to play (1 to 10)");
  // Typing the number runs no command.
  EXPECT_EQ(KeyDispatch('s'), 1);
  EXPECT_EQ(KeyDispatch(kKeyEnter), 1);
  EXPECT_EQ(g_sets.random, 0);
  // This call ends the suspension; without it the bound keys would stay dead.
  PlayIndexPromptClosed();
  EXPECT_EQ(KeyDispatch('s'), 0);
  EXPECT_EQ(g_sets.random, 1);

  // Without a main window the prompt cannot open: logged, and keys run on.
  headless::Reset();
  OnKeyPlayIndex();
  // A failed opening must not leave the prompt pending, or every later key would be passed on with
  // no prompt there to close.
  EXPECT_FALSE(PlayIndexPromptPending());
  EXPECT_TRUE(Logged("OnKeyPlayIndex failed"));
  EXPECT_EQ(KeyDispatch('s'), 0);
}

TEST_F(KeyDispatchTest, WindowAndViewerCommandsOpenAndClose) {
  struct Case {
    int key;
    int window;
    const char* on;
    const char* off;
  };
  const Case cases[] = {
      {'q', WINDOWLIST, "key : List window on", "key : List window off"},
      {'e', WINDOWEQ, "key : Equalizer window on", "key : Equalizer window off"},
      {'f', WINDOWFX, "key : Effects window on", "key : Effects window off"},
      {'h', WINDOWKEYS, "key : Key Bindings window on", "key : Key Bindings window off"},
      {'m', WINDOWABOUT, "key : About window on", "key : About window off"},
  };
  // The same key opens and closes, so each window has to start closed and is closed again when its
  // row ends.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on);
    EXPECT_EQ(KeyDispatch(c.key), 0);
    EXPECT_EQ(Title(), c.on);
    EXPECT_TRUE(WindowExists(c.window));
    EXPECT_EQ(KeyDispatch(c.key), 0);
    EXPECT_EQ(Title(), c.off);
    EXPECT_FALSE(WindowExists(c.window));
  }
  // The editor was opened on the key-bindings file, written first since it was missing.
  EXPECT_EQ(headless::CallsNamed("svEditKeyBindings").at(0).text.empty(), false);
  EXPECT_TRUE(Logged("SaveKeyBindings factory settings '" + g_keybindingspath + "'"));
}

TEST_F(KeyDispatchTest, BlankKeyBindingsAsksBeforeOverwriting) {
  ASSERT_EQ(SaveKeyBindings(0), 0);
  OnMenuBlankKeyBindings();  // no scripted answer: No
  // With the answer No the factory key of entry 0 is still in place, and the editor is not opened.
  EXPECT_EQ(g_keybindings[0].key, 'Q');
  EXPECT_FALSE(WindowExists(WINDOWKEYS));
  const auto asked = headless::CallsNamed("ShowMessage");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "The current key bindings will be overwritten\n\n'" + g_keybindingspath + "'");

  headless::ScriptMessageAnswer(SV_YES);
  OnMenuBlankKeyBindings();
  // Blank means that the entries stay in the table with key 0, the unbound value.
  for (const KeyBinding& b : g_keybindings) EXPECT_EQ(b.key, 0) << b.name;
  EXPECT_TRUE(WindowExists(WINDOWKEYS));
  EXPECT_TRUE(Logged("SaveKeyBindings blank file '" + g_keybindingspath + "'"));
}

TEST_F(KeyDispatchTest, FileOutWindowOnlyForFileOutput) {
  // True if a window of any of the four output types is open, so the checks do not depend on which
  // type an output value maps to.
  auto anyopen = [] {
    bool open = false;
    for (int t = 1; t <= 4; ++t) open = open || WindowExists(WindowOutOfType(t));
    return open;
  };
  // A known title makes a stray key notice show up as a change.
  WindowSetTitle(WINDOWMAIN, "Sonivar");
  // Sound device: no window and no key notice, but a message box saying that the
  // window belongs to file output and how to choose one.
  EXPECT_EQ(KeyDispatch('Y'), 0);
  EXPECT_EQ(Title(), "Sonivar");
  EXPECT_FALSE(anyopen());
  auto boxes = headless::CallsNamed("ShowMessage");
  ASSERT_EQ(boxes.size(), 1u);
  // rfind with position 0 tests that the text starts with this sentence.
  EXPECT_EQ(boxes[0].text.rfind("The File Output window applies to file output", 0), 0u);
  EXPECT_NE(boxes[0].text.find("output chooser of the main window"), std::string::npos);

  g_sets.output = 3;
  EXPECT_EQ(KeyDispatch('Y'), 0);
  EXPECT_EQ(Title(), "key : FileOut window on");
  EXPECT_TRUE(anyopen());
  EXPECT_EQ(KeyDispatch('Y'), 0);
  EXPECT_EQ(Title(), "key : FileOut window off");
  EXPECT_FALSE(anyopen());
  // With a file output neither way asks anything.
  ShowFileOutCommand(1);
  EXPECT_TRUE(anyopen());
  ShowFileOutCommand(0);
  EXPECT_FALSE(anyopen());
  // Calls add up over the whole test, so 1 is the box from the sound device case and nothing was
  // added since.
  EXPECT_EQ(headless::CallsNamed("ShowMessage").size(), 1u);
}

}  // namespace
