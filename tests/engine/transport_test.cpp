// The transport commands as tables of the flags and requests they leave for the play
// timer, on the headless screen: Previous and Next in every mode, the A-B marks, Play
// index, the List window's double-click, Stop, Pause, Play, the setting toggles, the
// title mode, the position slider, Zero List, the notices and the refresh of every
// control from the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/app_paths.h"
#include "engine/displays.h"
#include "engine/engine_fixture.h"
#include "engine/player_display.h"
#include "core/player_state.h"
#include "engine/song_buffer.h"
#include "engine/startup.h"
#include "engine/transport.h"
#include "engine/transport_settings.h"
#include "output/sound_channel.h"
#include "support/headless_access.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"

namespace {

// The player stopped at program start, with the main window and a list of ten songs.
// The engine's flags are reset as the engine tests reset them; the program itself is
// not started (nothing here needs more than the records and the headless screen).
class Transport : public ::testing::Test {
 protected:
  // gtest calls this once before a test body; the table loops below call it again by hand for each
  // row, so that flags left by one row cannot reach the next. A test that needs something other
  // than these values, such as a list of 20 songs, must set it again after such a call.
  void SetUp() override {
    headless::Reset();
    headless::SetWindow(WINDOWMAIN, true);
    engine_test::ResetEngine();
    g_title = "Sonivar";
    // The titles checked below take the list's name from this path: folder and extension go, which
    // gives "Sonivar test  Stopped".
    std::snprintf(g_songlistpath, sizeof g_songlistpath, "/lists/test.svf");
    g_sets = Settings{};
    g_sets.buffersize = 16;
    g_nsongs = 10;
    g_nplayed = 0;
    // One entry per song, so this size has to agree with g_nsongs above.
    l_songrec.assign(10, 0);
    g_state.type = 7;  // a WAV song: it seeks
    g_state.stop = 0;
    g_state.duration = 0;
    g_state.position = 0;
    g_slidertime = 0;
    g_slidervalue = 0;
    g_sliderseek = 0;
    g_titlerestore = 0;
  }
  // These are globals that outlive the fixture object. Emptying path, records and count together
  // keeps a later test from finding a list of ten songs that it did not set up.
  void TearDown() override {
    g_songlistpath[0] = '\0';
    l_songrec.clear();
    g_nsongs = 0;
  }
  static std::string Text(int id) { return headless::ControlText(WINDOWMAIN, id); }
  static std::string Title() { return headless::WindowTitle(WINDOWMAIN); }
};

// ---- Previous and Next ---------------------------------------------------------------------

struct StepCase {
  // Handed to SCOPED_TRACE, so a failed check names the row it came from.
  const char* what;
  bool playing;
  int mode;          // buffer mode
  int repeatplayed;
  int random;
  // cursong counts from 0 in the song list, with -1 before a song has been played. curloaded
  // counts from 0 inside the loaded group, which holds nloaded songs, so 2 of 3 is the group's
  // last song.
  int cursong, curloaded, nloaded;
  bool next;
  // Expected:
  int request, jump, skip, keeploaded, back, fwd;
  int playclick;  // ms the auto-play timer is armed with, -1 none
};

// A request is the song's index plus 2: from song 3, Next wants index 4 and leaves 6, and Previous
// on song 0 wraps to index 9 and leaves 11. A jump is the place in the loaded group plus 1: from
// place 1, Next leaves 3. Zero means none, so a skip with jump 0 leaves the group. Only the
// stopped rows arm the timer.
const StepCase kSteps[] = {
    // what                                  play mode rp rnd cur cl nl next  req jmp skp kp bk fw click
    {"playing: Previous on the first loaded song restarts it",
                                             true,  0, 0, 0, 3, 0, 3, false, 0, 1, 1, 0, 0, 0, -1},
    {"playing: Previous goes one back",      true,  0, 0, 0, 5, 2, 3, false, 0, 2, 1, 0, 0, 0, -1},
    {"playing: Next goes one on",            true,  0, 0, 0, 3, 0, 3, true,  0, 2, 1, 0, 0, 0, -1},
    {"playing: Next on the last loaded song ends the group",
                                             true,  1, 0, 0, 5, 2, 3, true,  0, 0, 1, 0, 0, 0, -1},
    {"playing, Direct with Repeat Played: Previous walks the list back",
                                             true,  2, 1, 0, 4, 0, 1, false, 0, 0, 1, 0, 1, 0, -1},
    {"playing, Direct with Repeat Played: Next walks the list on",
                                             true,  2, 1, 0, 4, 0, 1, true,  0, 0, 1, 0, 0, 1, -1},
    {"playing, Direct, Random: as in the other modes",
                                             true,  2, 1, 1, 4, 0, 1, true,  0, 0, 1, 0, 0, 0, -1},
    {"stopped, Direct: Previous on the first song plays the last",
                                             false, 2, 1, 0, 0, 0, 1, false, 11, 0, 0, 0, 0, 0, 100},
    {"stopped, Direct: Previous before any song plays the last",
                                             false, 2, 1, 0, -1, 0, 0, false, 11, 0, 0, 0, 0, 0, 100},
    {"stopped, Direct: Previous plays the song before",
                                             false, 2, 1, 0, 3, 0, 1, false, 4, 0, 0, 0, 0, 0, 100},
    {"stopped, Direct: Next on the last song plays the first",
                                             false, 2, 1, 0, 9, 0, 1, true,  2, 0, 0, 0, 0, 0, 100},
    {"stopped, Direct: Next plays the song after",
                                             false, 2, 1, 0, 3, 0, 1, true,  6, 0, 0, 0, 0, 0, 100},
    {"stopped: Previous keeps the group and plays the song before",
                                             false, 0, 0, 0, 5, 1, 3, false, 0, 1, 1, 1, 0, 0, 100},
    {"stopped: Next inside the group keeps it",
                                             false, 0, 0, 0, 5, 1, 3, true,  0, 3, 1, 1, 0, 0, 100},
    {"stopped: Next after the last loaded song fills a new group",
                                             false, 0, 0, 0, 5, 2, 3, true,  0, 0, 1, 0, 0, 0, 100},
};

TEST_F(Transport, PreviousAndNextInEveryMode) {
  for (const StepCase& c : kSteps) {
    SetUp();
    SCOPED_TRACE(c.what);
    // The remaining inputs are written after SetUp because it replaces the whole settings record
    // and resets the engine flags.
    g_playing = c.playing ? 1 : 0;
    g_sets.buffermode = c.mode;
    g_sets.repeatplayed = c.repeatplayed;
    g_sets.random = c.random;
    g_cursong = c.cursong;
    g_curloaded = c.curloaded;
    g_nloaded = c.nloaded;
    // Set in each row, so that the check for 0 further down shows that the step itself ended the
    // pause.
    g_paused = 1;
    if (c.next)
      OnButtonNext();
    else
      OnButtonPrevious();
    EXPECT_EQ(g_request, c.request);
    EXPECT_EQ(g_jump, c.jump);
    EXPECT_EQ(g_skip, c.skip);
    EXPECT_EQ(g_keeploaded, c.keeploaded);
    EXPECT_EQ(g_directback, c.back);
    EXPECT_EQ(g_directfwd, c.fwd);
    EXPECT_EQ(headless::TimerArmed(TIMER_PLAYCLICK), c.playclick);
    EXPECT_EQ(g_paused.load(), 0);
    // The button is disabled once during the command and has to be enabled again when it returns;
    // looking at the final state alone would not show the first half.
    const int button = c.next ? ID_NEXT : ID_PREV;
    EXPECT_TRUE(headless::ControlEnabled(WINDOWMAIN, button));
    EXPECT_EQ(headless::CallsNamed("PushButtonDisable").size(), 1u);
  }
}

// Only the count is set to zero; the ten play records stay. The step must therefore go by
// g_nsongs, and must not leave a request to keep a group that has nothing to play.
TEST_F(Transport, StepWithoutSongsArmsNothing) {
  g_nsongs = 0;
  OnButtonNext();
  EXPECT_EQ(headless::TimerArmed(TIMER_PLAYCLICK), -1);
  EXPECT_EQ(g_keeploaded, 0);
}

// ---- A-B marks ------------------------------------------------------------------------------

struct MarkCase {
  const char* what;
  // Times are in milliseconds. slidertime counts only in the paused rows, where a mark goes to the
  // slider's time instead of the playing position.
  int position, slidertime;
  bool paused;
  int marka, markaon, markb, markbon, duration;
  // A plain function pointer, so the lambdas in the table cannot capture anything and carry their
  // arguments as literals.
  void (*op)();
  int wanta, wantb;
};

// Setting a mark keeps it 100 ms from the other one: B at 5000 with A at 10000 becomes 10100, and
// A at 8000 with B at 5000 becomes 4900. With B at 50 that would give A -50, which is held at 0. A
// nudge also moves by 100 ms but may bring the marks together: 7950 plus 100 stops at B's 8000.
const MarkCase kMarks[] = {
    {"A at 10 s, then B at 5 s: B just after A", 5000, 0, false, 10000, 1, 200000, 0, 200000,
     [] { SetMarkB(1); }, 10000, 10100},
    {"A at the position", 7000, 0, false, 0, 0, 200000, 0, 200000, [] { SetMarkA(1); }, 7000, 200000},
    {"A past B: just before B", 8000, 0, false, 0, 0, 5000, 1, 200000, [] { SetMarkA(1); }, 4900, 5000},
    {"A never below 0", 80, 0, false, 0, 0, 50, 0, 50, [] { SetMarkA(1); }, 0, 50},
    {"B never below 100 ms", 40, 0, false, 0, 0, 0, 0, 200000, [] { SetMarkB(1); }, 0, 100},
    {"paused: A at the slider's time", 9000, 3000, true, 0, 0, 200000, 0, 200000,
     [] { SetMarkA(1); }, 3000, 200000},
    {"paused: B at the slider's time", 9000, 60000, true, 0, 0, 200000, 0, 200000,
     [] { SetMarkB(1); }, 0, 60000},
    {"A off", 9000, 0, false, 4000, 1, 8000, 1, 200000, [] { SetMarkA(0); }, 0, 8000},
    {"B off: the song's end", 9000, 0, false, 4000, 1, 8000, 1, 200000, [] { SetMarkB(0); }, 4000,
     200000},
    {"A nudged up", 0, 0, false, 4000, 1, 8000, 1, 200000, [] { NudgeMarkA(1); }, 4100, 8000},
    {"A nudged down, not below 0", 0, 0, false, 50, 1, 8000, 1, 200000, [] { NudgeMarkA(-1); }, 0, 8000},
    {"A nudged up, not past B", 0, 0, false, 7950, 1, 8000, 1, 200000, [] { NudgeMarkA(1); }, 8000, 8000},
    {"A nudged while off: nothing", 0, 0, false, 0, 0, 8000, 1, 200000, [] { NudgeMarkA(1); }, 0, 8000},
    {"B nudged down, not below A", 0, 0, false, 7950, 1, 8000, 1, 200000, [] { NudgeMarkB(-1); }, 7950,
     7950},
    {"B nudged up, not past the end", 0, 0, false, 0, 1, 199950, 1, 200000, [] { NudgeMarkB(1); }, 0,
     200000},
    {"B nudged while off: nothing", 0, 0, false, 0, 0, 8000, 0, 200000, [] { NudgeMarkB(1); }, 0, 8000},
};

// Each row runs one mark command from a known pair of marks and checks both marks afterwards,
// since a command must leave the other mark where it was. The part after the loop follows a single
// pair through the texts on the window.
TEST_F(Transport, MarksStayInOrder) {
  for (const MarkCase& c : kMarks) {
    SetUp();
    SCOPED_TRACE(c.what);
    g_playing = 1;
    g_paused = c.paused ? 1 : 0;
    g_state.position = c.position;
    g_state.duration = c.duration;
    g_slidertime = c.slidertime;
    g_marka = c.marka;
    g_markaon = c.markaon;
    g_markb = c.markb;
    g_markbon = c.markbon;
    g_seekbusy = 1;
    c.op();
    EXPECT_EQ(g_marka.load(), c.wanta);
    EXPECT_EQ(g_markb.load(), c.wantb);
  }
  // The texts show the marks; the mark commands clear a pending seek.
  SetUp();
  // 61500 ms reads as 1 minute 1.5 seconds. B is then set at the same position as A, so it is
  // pushed 100 ms on and its text ends in 1.6.
  g_state.position = 61500;
  g_state.duration = 200000;
  g_markb = 200000;
  g_seekbusy = 1;
  SetMarkA(1);
  EXPECT_EQ(g_markaon.load(), 1);
  EXPECT_EQ(Text(ID_MARKATEXT), "00:01:01.5");
  EXPECT_EQ(g_seekbusy, 0);
  SetMarkB(1);
  EXPECT_EQ(Text(ID_MARKBTEXT), "00:01:01.6");
  SetMarkA(0);
  EXPECT_EQ(Text(ID_MARKATEXT), "00:00:00.0");
}

// ---- Choosing a song ----------------------------------------------------------------------------

TEST_F(Transport, PlayIndexTakesOnlyASongNumber) {
  g_nsongs = 20;
  struct Case {
    const char* text;
    int request;  // 0: ignored
  };
  // Leading digits count and what follows them is dropped, so "5a" is song 5, while a leading
  // space or minus sign refuses the text. The last two numbers do not fit 64 bits either, so the
  // overflow has to be noticed while reading, not by a range check on a wrapped result.
  const Case cases[] = {{"1", 2},   {"20", 21}, {"7", 8},    {"0", 0},       {"21", 0},
                        {"", 0},    {"5a", 6},  {"12abc", 13}, {" 5", 0},   {"-3", 0},
                        {"4294967303", 0},  // 2^32 + 7: not taken as 7
                        {"99999999999999999999", 0}, {"99999999999999999999999999", 0}};
  for (const Case& c : cases) {
    SetUp();
    // SetUp has just put the count back to 10, which would turn "20" from the last valid number
    // into one past the end.
    g_nsongs = 20;
    SCOPED_TRACE(c.text);
    // The return value is the song number taken, or 0 when the text is refused. The request is one
    // higher: "7" returns 7 and leaves 8.
    EXPECT_EQ(PlayIndex(c.text), c.request == 0 ? 0 : c.request - 1);
    EXPECT_EQ(g_request, c.request);
    EXPECT_EQ(headless::TimerArmed(TIMER_PLAYCLICK), c.request != 0 ? 100 : -1);
    // Holds for the refused texts too: the command closes a window once whether or not it accepted
    // the number.
    EXPECT_EQ(headless::CallsNamed("WindowClose").size(), 1u);
  }
  EXPECT_EQ(PlayIndex(nullptr), 0);
  // While playing the group is dropped and the song skipped instead.
  SetUp();
  // With a session running, the request is picked up through the skip flag, so the timer stays
  // unarmed. The group of 5 has to be emptied as well, or its remaining songs would still count as
  // loaded.
  g_playing = 1;
  g_nloaded = 5;
  g_curloaded = 3;
  PlayIndex("4");
  EXPECT_EQ(g_request, 5);
  EXPECT_EQ(g_nloaded, 0);
  EXPECT_EQ(g_curloaded, 0);
  EXPECT_EQ(g_skip, 1);
  EXPECT_EQ(headless::TimerArmed(TIMER_PLAYCLICK), -1);
}

// Rows count from 0. In the song list, row 3 leaves request 5, coded as for Previous and Next; in
// the loaded songs, row 1 leaves jump 2. The rows "beyond" use the first index that is out of
// range, 10 for ten songs and 4 for a group of four, and must change nothing.
TEST_F(Transport, ListDoubleClickByView) {
  struct Case {
    const char* what;
    int listflags;
    bool playing;
    int row;
    int request, jump, skip, keeploaded, nloaded, playclick;
  };
  const Case cases[] = {
      {"song list, stopped", 4, false, 3, 5, 0, 0, 0, 4, 100},
      {"song list, playing", 4, true, 3, 5, 0, 1, 0, 0, -1},
      {"song list, row beyond the list", 4, false, 10, 0, 0, 0, 0, 4, -1},
      {"loaded songs, stopped", 8, false, 1, 0, 2, 0, 1, 4, 100},
      {"loaded songs, playing", 8, true, 1, 0, 2, 1, 0, 4, -1},
      {"loaded songs, row beyond the group", 8, false, 4, 0, 0, 0, 0, 4, -1},
      {"player info view", 2, false, 1, 0, 0, 0, 0, 4, -1},
  };
  for (const Case& c : cases) {
    SetUp();
    SCOPED_TRACE(c.what);
    // The extra bit is set in each row, so the view has to be found by testing its own bit:
    // comparing the whole value with 4 or 8 would fail here.
    g_sets.listflags = c.listflags | 1;
    g_playing = c.playing ? 1 : 0;
    g_nloaded = 4;
    ListDoubleClick(c.row);
    EXPECT_EQ(g_request, c.request);
    EXPECT_EQ(g_jump, c.jump);
    EXPECT_EQ(g_skip, c.skip);
    EXPECT_EQ(g_keeploaded, c.keeploaded);
    EXPECT_EQ(g_nloaded, c.nloaded);
    EXPECT_EQ(headless::TimerArmed(TIMER_PLAYCLICK), c.playclick);
  }
}

// ---- Play, Stop, Pause --------------------------------------------------------------------------

TEST_F(Transport, PlayArmsThePlayTimerOnce) {
  // Values left over from earlier play. Play has to put both back to -1 before the play timer
  // runs.
  l_songsindex[0] = 3;
  g_retrysong = 2;
  OnButtonPlay();
  // TakeTimer also disarms the timer. The last check relies on that: after the second Play, made
  // while already playing, -1 shows that the timer was not armed again.
  EXPECT_EQ(headless::TakeTimer(TIMER_PLAYLOOP), 100);
  EXPECT_EQ(l_songsindex[0], -1);
  EXPECT_EQ(g_retrysong, -1);
  g_playing = 1;
  OnButtonPlay();
  EXPECT_EQ(headless::TimerArmed(TIMER_PLAYLOOP), -1);
}

// Whether the open list is the CD list is decided by comparing its path with g_cdalistpath, so the
// test gives both the same text. Play then warns and arms nothing, unless a request is pending.
TEST_F(Transport, PlayOnTheAudioCdListWithoutADisc) {
  g_cdalistpath = "/settings/svcda.svf";
  std::snprintf(g_songlistpath, sizeof g_songlistpath, "%s", g_cdalistpath.c_str());
  OnButtonPlay();
  EXPECT_EQ(headless::Warnings(),
            std::vector<std::string>{"Insert an Audio CD or open another song list"});
  EXPECT_EQ(headless::TimerArmed(TIMER_PLAYLOOP), -1);
  // A new list pending: it plays, whatever the drives hold.
  g_request = 1;
  OnButtonPlay();
  EXPECT_EQ(headless::TimerArmed(TIMER_PLAYLOOP), 100);
  OnMenuPlayCD();
  // Warnings pile up during a test, so the later checks look only at the newest one.
  EXPECT_EQ(headless::Warnings().back(), "Insert an Audio CD");
  g_playing = 1;
  OnMenuEjectCD();
  EXPECT_EQ(headless::Warnings().back(), "Eject CD : Stop first");
  // TearDown does not clear this path, so the test that sets it does.
  g_cdalistpath.clear();
}

// Stopping takes two steps. The first press raises the stop flags, drops the pending request and
// the kept group, and shows "Stopping..."; the second press finds g_playing already 0 and shows
// "Stopped".
TEST_F(Transport, StopRaisesTheStopRequest) {
  g_playing = 1;
  g_paused = 1;
  g_keeploaded = 1;
  g_request = 4;
  OnButtonStop();
  EXPECT_EQ(Title(), "Sonivar test  Stopping...");
  EXPECT_EQ(g_stopall.load(), 1);
  EXPECT_EQ(g_playing.load(), 0);
  EXPECT_EQ(g_paused.load(), 0);
  EXPECT_EQ(g_keeploaded, 0);
  EXPECT_EQ(g_request, 0);
  EXPECT_EQ(g_sndabortwait.load(), 1);
  // Tested as a bit because the stop word can carry other flags beside this one.
  EXPECT_NE(g_state.stop.load() & kStopRequested, 0u);
  OnButtonStop();
  EXPECT_EQ(Title(), "Sonivar test  Stopped");
}

TEST_F(Transport, PauseSeeksOnlyWhenTheSliderMovedMeanwhile) {
  // Not playing: only the menu item is cleared.
  OnButtonPause(1);
  EXPECT_EQ(g_paused.load(), 0);
  EXPECT_EQ(headless::MenuChecked(MENU_PAUSE), 0);

  g_playing = 1;
  // Pausing copies the position to the slider's time. That copy is what a later pause off can be
  // measured against: as long as the slider is left alone there is no seek to make.
  g_state.position = 42000;
  g_state.duration = 100000;
  TogglePause();
  EXPECT_EQ(g_paused.load(), 1);
  EXPECT_EQ(headless::MenuChecked(MENU_PAUSE), 1);
  EXPECT_EQ(g_slidertime, 42000);
  TogglePause();
  EXPECT_EQ(g_paused.load(), 0);
  EXPECT_EQ(headless::MenuChecked(MENU_PAUSE), 0);

  // The slider let go during the pause: pause off makes that seek (the main-window
  // tests see the song move), and the display tick does not make it again.
  TogglePause();
  // 250 per mille of 100000 ms is 25000 ms. The release only records the wanted time and raises
  // g_sliderseek; the seek waits for the pause to end.
  PositionSliderRelease(250);
  EXPECT_EQ(g_slidertime, 25000);
  EXPECT_EQ(g_sliderseek, 1);
  g_seekbusy = 1;
  TogglePause();
  EXPECT_EQ(g_seekbusy, 0);
  EXPECT_EQ(g_sliderseek, 0);
  const std::vector<headless::Call> paints = headless::CallsNamed("PushButtonPaintDown");
  // Four toggles took effect, two on and two off, and only those that turn the pause on paint the
  // button down. The first call, made while nothing was playing, painted nothing.
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_EQ(paints[0].id, ID_PAUSE);
}

// Quit must not shut down while the player is still at work. It asks the player to stop and leaves
// g_quitafter for later. The second row has g_playing at 0 but the play state still at playing, so
// looking at g_playing alone would shut down too early.
TEST_F(Transport, QuitWhilePlayingOrStoppingWaitsForThePlayer) {
  for (bool playing : {true, false}) {
    SetUp();
    SCOPED_TRACE(playing ? "playing" : "still stopping after Stop");
    g_playing = playing ? 1 : 0;
    g_playstate = kPlayPlaying;
    g_sets.spindown = 1;
    DoQuit();
    EXPECT_EQ(g_quitafter, 1);
    EXPECT_EQ(g_sets.spindown, 0);
    EXPECT_EQ(g_stopall.load(), 1);
    EXPECT_FALSE(svShutdownDone());
    EXPECT_TRUE(headless::ControlEnabled(WINDOWMAIN, ID_QUIT));
    EXPECT_EQ(headless::CallsNamed("PushButtonDisable").at(0).id, ID_QUIT);
  }
}

// ---- Position slider ---------------------------------------------------------------------------------

TEST_F(Transport, SliderTimeIsComputedIn64Bits) {
  // 40 minutes x 900 per mille passes 32 bits.
  EXPECT_EQ(SliderTime(2400000, 900), 2160000);
  // The product for the longest length and the slider's far end also has to fit, and gives back
  // exactly the length.
  EXPECT_EQ(SliderTime(2147483647, 1000), 2147483647);
  g_playing = 1;
  g_state.duration = 2400000;
  // A drag shows only the time it would reach, here 36 minutes, and asks for no seek. The release
  // ends the drag and raises the seek, so dragging across a song makes one seek, not many.
  PositionSliderDrag(900);
  EXPECT_EQ(Text(ID_TIMETEXT), "00:36:00.0");
  EXPECT_EQ(g_sliderdrag, 1);
  EXPECT_EQ(g_sliderseek, 0);
  PositionSliderRelease(900);
  EXPECT_EQ(g_sliderdrag, 0);
  EXPECT_EQ(g_slidervalue, 900);
  EXPECT_EQ(g_slidertime, 2160000);
  EXPECT_EQ(g_sliderseek, 1);
  // The length not known yet: the time is unknown. Outside a session nothing is asked.
  g_state.duration = 0;
  PositionSliderDrag(500);
  EXPECT_EQ(Text(ID_TIMETEXT), kTimeUnknown);
  SetUp();
  PositionSliderRelease(500);
  EXPECT_EQ(g_sliderseek, 0);
}

// ---- Settings ---------------------------------------------------------------------------------

TEST_F(Transport, ToggleSetsSettingMenuAndCheck) {
  struct Case {
    void (*set)(int);
    // A pointer to a member of the settings record, which lets one loop check a different field
    // for each setter.
    int32_t Settings::*field;
    int menuitem, checkid;
  };
  const Case cases[] = {
      {SetRandom, &Settings::random, MENU_RANDOM, ID_RANDOM},
      {SetRepeatPlayed, &Settings::repeatplayed, MENU_REPEATPLAYED, ID_REPTPLAYED},
      {SetLoopLoaded, &Settings::looploaded, MENU_LOOPLOADED, ID_LOOPLOADED},
      {SetLoopList, &Settings::looplist, MENU_LOOPLIST, ID_LOOPLIST},
      {SetSinglePlay, &Settings::singleplay, MENU_SINGLEPLAY, ID_SINGLEPLAY},
      {SetHighPriority, &Settings::highpriority, MENU_HIGHPRIORITY, ID_HIPRIORITY},
      {SetInvertRight, &Settings::invertright, MENU_INVERTRIGHT, ID_INVERTRIGHT},
  };
  for (const Case& c : cases) {
    for (int on : {1, 0}) {
      c.set(on);
      EXPECT_EQ(g_sets.*c.field, on) << c.menuitem;
      EXPECT_EQ(headless::MenuChecked(c.menuitem), on) << c.menuitem;
      EXPECT_EQ(headless::ControlValue(WINDOWMAIN, c.checkid), on) << c.menuitem;
    }
  }
}

// Type 0 is the sound device and the others write files. Single Play is forced on only when
// leaving type 0, so the step from 1 to 3 keeps the user's choice. An unknown type leaves the
// current one in place.
TEST_F(Transport, FileOutputTurnsSinglePlayOn) {
  SetOutputType(1);
  EXPECT_EQ(g_sets.output, 1);
  EXPECT_EQ(g_sets.singleplay, 1);
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_SINGLEPLAY), 1);
  EXPECT_EQ(headless::MenuChecked(MENU_SHOWFILEOUT), 1);
  // From one file type to another Single Play stays as the user left it.
  SetSinglePlay(0);
  SetOutputType(3);
  EXPECT_EQ(g_sets.singleplay, 0);
  SetOutputType(0);
  EXPECT_EQ(g_sets.output, 0);
  EXPECT_EQ(headless::MenuChecked(MENU_SHOWFILEOUT), 0);
  EXPECT_EQ(g_sets.fileoutwindow, 0);
  SetOutputType(7);  // no such type
  EXPECT_EQ(g_sets.output, 0);
}

TEST_F(Transport, BufferSizeAndModeSteps) {
  // In mode 0 a step is larger than 1 and is held inside 16 to 2047: 2040 goes up to 2047, and 20
  // goes down to 16. In mode 1 a step is exactly 1, so 16 becomes 17.
  g_sets.buffermode = 0;
  g_sets.buffersize = 2040;
  BufferSizeStep(1);
  EXPECT_EQ(g_sets.buffersize, 2047);
  EXPECT_EQ(Text(ID_BUFFERTEXT), "Buffer 2047");
  g_sets.buffersize = 20;
  BufferSizeStep(-1);
  EXPECT_EQ(g_sets.buffersize, 16);
  SetBufferMode(1);
  BufferSizeStep(1);
  EXPECT_EQ(g_sets.buffersize, 17);
  // Back to memory mode: the group loaded for the virtual disk is forgotten.
  g_nloaded = 5;
  SetBufferMode(0);
  EXPECT_EQ(g_nloaded, 0);
  // The mode is already 0, so setting it again is no change and must keep the loaded group.
  g_nloaded = 5;
  SetBufferMode(0);
  EXPECT_EQ(g_nloaded, 5);
}

TEST_F(Transport, TitleModeCycles) {
  // Listed in the order the cycle reaches them. It starts from mode 0, so the first step shows
  // mode 1, the second mode 2, and the third comes back to 0, where nothing follows the list name.
  const char* stopped[] = {"Sonivar test  (Song name)", "Sonivar test  (Numbers)", "Sonivar test  "};
  for (int i = 0; i < 3; ++i) {
    CycleTitleMode();
    const int mode = (i + 1) % 3;
    EXPECT_EQ(g_sets.titlemode, mode);
    EXPECT_EQ(Title(), stopped[i]);
    EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_TITLEINFO), mode != 0 ? 1 : 0);
    EXPECT_EQ(headless::MenuChecked(MENU_TITLE_LISTNAME), mode == 0 ? 1 : 0);
    EXPECT_EQ(headless::MenuChecked(MENU_TITLE_SONGNAME), mode == 1 ? 1 : 0);
    EXPECT_EQ(headless::MenuChecked(MENU_TITLE_NUMBERS), mode == 2 ? 1 : 0);
  }
  // Playing: the song's name.
  g_playing = 1;
  std::snprintf(g_state.path, sizeof g_state.path, "/music/a song.wav");
  SetTitleMode(1);
  EXPECT_EQ(Title(), "a song.wav");
}

TEST_F(Transport, ChannelBoxesAndLimiter) {
  // The third box sets a different bit depending on the other two: 8 when both are clear, 4 when
  // both are set, and none when only one is. Left adds 1 and Right adds 2, so the value goes 8, 9,
  // 9, 11, 15. Turning mono off removes just 1 and 2, which leaves 12.
  SetMonoThird(1);  // stereo: reverse
  EXPECT_EQ(g_sets.monoflags, 8);
  SetMonoLeft(1);
  SetMonoThird(1);  // left only: the box has no meaning
  EXPECT_EQ(g_sets.monoflags, 9);
  SetMonoRight(1);
  SetMonoThird(1);  // mono mix: subtract
  EXPECT_EQ(g_sets.monoflags, 15);
  EXPECT_EQ(Text(ID_OUTPUTMODETEXT), "Output Mono");
  SetMono(0);
  EXPECT_EQ(g_sets.monoflags, 12);
  EXPECT_EQ(Text(ID_OUTPUTMODETEXT), "Output Stereo");

  // The switch is the bit worth 2: on gives 6, off gives 4, with the other bit kept. The same
  // control shows "0.0" while the limiter is on and the word "Limit" while it is off.
  SetLimiter(1);
  EXPECT_EQ(g_sets.limitermode, 6);
  EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_LIMIT), "0.0");
  SetLimiter(0);
  EXPECT_EQ(g_sets.limitermode, 4);
  EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_LIMIT), "Limit");
  // Levels run from 0 to 64, and the text shows half the distance from 32: 64 gives +16.0 and 0
  // gives -16.0. Level 31 is the delicate one, because its whole part is 0 and the minus sign has
  // to be written separately to get -00.5.
  SetLimiterLevel(70);
  EXPECT_EQ(g_sets.limiterlevel, 64);
  EXPECT_EQ(Text(ID_LIMITERTEXT), "+16.0");
  LimiterLevelStep(-64);
  EXPECT_EQ(Text(ID_LIMITERTEXT), "-16.0");
  EXPECT_EQ(LimiterLevelText(32), "+00.0");
  EXPECT_EQ(LimiterLevelText(31), "-00.5");
}

// ---- Lists and notices --------------------------------------------------------------------------

TEST_F(Transport, ZeroListMarksEverySongUnplayed) {
  // Starts with the whole list played, so both the records and the count of played songs have to
  // change.
  l_songrec.assign(10, 1);
  g_nplayed = 10;
  OnMenuZeroList();
  EXPECT_EQ(std::count(l_songrec.begin(), l_songrec.end(), 0), 10);
  EXPECT_EQ(g_nplayed, 0);
  EXPECT_EQ(Title(), "Sonivar test  Zero - all 10 songs marked as unplayed");
  EXPECT_TRUE(headless::ControlEnabled(WINDOWMAIN, ID_PLAY));
}

TEST_F(Transport, NoticesHoldTheTitleForOneTick) {
  ShowKeyMessage("Stop");
  EXPECT_EQ(Title(), "key : Stop");
  EXPECT_EQ(g_titlerestore, 1);
  EXPECT_EQ(headless::TimerArmed(TIMER_TITLERESTORE), 1000);
  // Cleared by hand so that the next notice has to raise the flag itself. The levels start at
  // 1000, the full volume, and a step of -50 leaves 950, shown as 95%.
  g_titlerestore = 0;
  g_sets.volumeleft = g_sets.volumeright = 1000;
  VolumeStepNotice(-50);
  EXPECT_EQ(Title(), "Sonivar test  Volume 95%");
  EXPECT_EQ(g_titlerestore, 1);
}

// In every state without a display tick the title-restore timer ends a notice: the
// title it replaced comes back (stopped, between songs), or the song title (paused).
// A playing song leaves it to its display tick; a title set after the notice stays.
TEST_F(Transport, TitleComesBackAfterANoticeInEveryState) {
  struct Case {
    const char* what;
    int32_t state;
    int paused;
    bool replaced;      // something else was put in the title after the notice
    const char* after;  // the title once the timer has run
  };
  const Case cases[] = {
      {"stopped", kPlayStopped, 0, false, "Sonivar test  Stopped"},
      {"between two groups", kPlayLoadGroup, 0, false, "Sonivar test  Stopped"},
      {"paused", kPlayPlaying, 1, false, "a.wav"},
      {"playing: the display tick's", kPlayPlaying, 0, false, "key : Random on"},
      {"stopped, title set meanwhile", kPlayStopped, 0, true, "Sonivar test  Settings saved"},
  };
  // Title mode 1 shows the song name, which is why the paused row expects "a.wav" and not the
  // title that stood there before the notice.
  g_sets.titlemode = 1;
  std::snprintf(g_state.path, sizeof g_state.path, "/songs/a.wav");
  // SetUp is not called between these rows, so each one sets the title, the state and the restore
  // flag itself, and TakeTimer leaves the timer disarmed for the next row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_titlerestore = 0;
    WindowSetTitle(WINDOWMAIN, "Sonivar test  Stopped");
    g_playstate = c.state;
    g_paused = c.paused;
    ShowKeyMessage("Random on");
    ShowKeyMessage("Random on");  // a second notice keeps the title before the first
    if (c.replaced) WindowSetTitle(WINDOWMAIN, "Sonivar test  Settings saved");
    ASSERT_EQ(headless::TakeTimer(TIMER_TITLERESTORE), 1000);
    // The test plays the timer's part: it has taken the armed 1000 ms and now calls the handler
    // directly.
    OnTimerTitleRestore();
    EXPECT_EQ(Title(), c.after);
  }
  g_playstate = kPlayStopped;
  g_paused = 0;
}

// The settings are written straight into the record, past the setters that would also update the
// window, so what the controls show afterwards comes from the refresh alone.
TEST_F(Transport, RefreshShowsTheSettings) {
  g_sets.random = 1;
  g_sets.looplist = 1;
  g_sets.altsizes = 1;
  // With altsizes on, the window takes its place and size from entry 1 of these arrays.
  g_sets.mainx[1] = 5, g_sets.mainy[1] = 6, g_sets.mainw[1] = 312, g_sets.mainh[1] = 124;
  g_sets.output = 9;  // out of range: shows the sound device
  g_sets.buffermode = 2;
  g_sets.buffersize = 64;
  g_sets.limitermode = 6;
  g_sets.volumesplit = 1;
  g_sets.volumeleft = 1100;  // with Balance on a level may lie past the end
  g_sets.volumeright = 900;
  g_sets.titlemode = 2;
  g_sets.stereowidth = 70;
  RefreshAllControls();
  const headless::Rect r = headless::WindowRect(WINDOWMAIN);
  EXPECT_EQ(r.x, 5);
  EXPECT_EQ(r.h, 124);
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_RANDOM), 1);
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_LOOPLIST), 1);
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_ALTSIZES), 1);
  EXPECT_EQ(headless::MenuChecked(MENU_ALTSIZES), 1);
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_BALANCE), 1);
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_OUTPUT), 0);
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_BUFFERMODE), 2);
  EXPECT_EQ(Text(ID_BUFFERTEXT), "Buffer 64");
  EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_LIMIT), "0.0");
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_TITLEINFO), 1);
  EXPECT_EQ(headless::MenuChecked(MENU_TITLE_NUMBERS), 1);
  EXPECT_EQ(Text(ID_LEFTTEXT), "max");
  EXPECT_EQ(Text(ID_RIGHTTEXT), "-4.3");  // level 900: a gain of 0.607
  // The stored level is 1100, but the slider ends at 1000, so the control is held there and the
  // text reads "max".
  EXPECT_EQ(headless::ControlValue(WINDOWMAIN, ID_VOLLEFT), 1000);
  EXPECT_EQ(Text(ID_MIXTEXT), "70");
  // A refresh never changes the settings it shows.
  EXPECT_EQ(g_sets.volumeleft, 1100);
  EXPECT_EQ(g_sets.volumeright, 900);
  EXPECT_EQ(g_sets.output, 9);
}

}  // namespace
