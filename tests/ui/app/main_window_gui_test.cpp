// The main window on the real toolkit: its controls as made, what the program shows in
// them, its timers and buttons, the drop target, the size sets, the moves that drag the
// child windows, closing while playing, the wheel, and a picture of it.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "engine/player_display.h"
#include "screen/ids.h"
#include "settings/settings_files.h"
#include "ui/app/file_drop_target.h"
#include "ui/controls/arrow_spin.h"
#include "ui/controls/check_button.h"
#include "ui/controls/focus_holder.h"
#include "ui/controls/image_slider.h"
#include "ui/controls/push_button.h"

namespace {

using app_test::Home;
using app_test::StartedProgram;

// One control as the window makes it. Kinds: P push button, C check, A check with the
// alert style, S slider, T text, N spin, B chooser. w and h 0: the toolkit's size.
struct Expected {
  int id;
  char kind;
  int x, y, w, h;
  const char* text;
};

// In creation order.
const Expected kTable[] = {
    {6011, 'C', 3, 50, 14, 12, ""},
    {6190, 'T', 16, 50, 0, 0, "Quit"},       {6057, 'P', 2, 2, 50, 48, nullptr},
    {6191, 'T', 66, 50, 0, 0, "Prev"},       {6055, 'P', 52, 2, 50, 48, nullptr},
    {6192, 'T', 116, 50, 0, 0, "Play"},      {6056, 'P', 102, 2, 50, 48, nullptr},
    {6193, 'T', 166, 50, 0, 0, "Pause"},     {6058, 'P', 152, 2, 50, 48, nullptr},
    {6194, 'T', 216, 50, 0, 0, "Stop"},      {6059, 'P', 202, 2, 50, 48, nullptr},
    {6195, 'T', 266, 50, 0, 0, "Next"},      {6060, 'P', 252, 2, 50, 48, nullptr},
    {6150, 'S', 6, 64, 300, 20, nullptr},
    {6186, 'T', 8, 87, 0, 0, "--:--:--.-"},  {6103, 'N', 102, 88, 16, 24, nullptr},
    {6187, 'T', 120, 87, 0, 0, "--:--:--.-"}, {6104, 'N', 204, 88, 16, 24, nullptr},
    {6188, 'T', 222, 87, 0, 0, "--:--:--.-"},
    {6035, 'A', 8, 101, 80, 12, "Repeat"},   {6018, 'A', 120, 101, 80, 12, "Begin"},
    {6019, 'A', 222, 101, 80, 12, "End"},
    {6196, 'T', 8, 118, 0, 0, "Volume dB"},  {6037, 'C', 8, 134, 80, 12, "Balance"},
    {6146, 'S', 4, 145, 20, 102, nullptr},   {6204, 'T', 2, 248, 0, 0, "100"},
    {6109, 'N', 6, 261, 16, 24, nullptr},    {6147, 'S', 35, 145, 20, 102, nullptr},
    {6205, 'T', 33, 248, 0, 0, "100"},       {6108, 'N', 37, 261, 16, 24, nullptr},
    {6198, 'T', 67, 118, 0, 0, "Sep"},       {6200, 'T', 60, 145, 0, 0, "s"},
    {6148, 'S', 67, 145, 20, 102, nullptr},  {6199, 'T', 60, 233, 0, 0, "m"},
    {6206, 'T', 71, 248, 0, 0, "100"},       {6107, 'N', 69, 261, 16, 24, nullptr},
    {6197, 'T', 95, 118, 0, 0, "Preamp"},    {6027, 'C', 95, 134, 54, 12, "Limit"},
    {6149, 'S', 97, 145, 20, 102, nullptr},  {6207, 'T', 97, 248, 0, 0, "-00.0"},
    {6106, 'N', 99, 261, 16, 24, nullptr},
    {6016, 'C', 146, 118, 80, 12, "EqWindow"},  {6025, 'C', 146, 135, 80, 12, "Equalizer"},
    {6033, 'C', 146, 152, 80, 12, "Eq31Bands"}, {6028, 'C', 146, 169, 80, 12, "EqExtra"},
    {6030, 'A', 146, 186, 80, 12, "Effects"},
    {6202, 'T', 131, 199, 0, 0, "Output Stereo"},
    {6020, 'A', 131, 213, 14, 12, "L"},      {6022, 'A', 151, 213, 14, 12, "R"},
    {6036, 'A', 175, 213, 14, 12, ""},
    {6085, 'B', 127, 227, 85, 20, nullptr},  {6203, 'T', 127, 248, 0, 0, "Buffer 2047 Mb"},
    {6105, 'N', 127, 261, 16, 24, nullptr},  {6086, 'B', 143, 262, 69, 20, nullptr},
    {6017, 'C', 222, 118, 100, 12, "ListWindow"}, {6012, 'C', 222, 135, 100, 12, "Random"},
    {6013, 'C', 222, 152, 100, 12, "ReptPlayed"}, {6014, 'A', 222, 169, 100, 12, "LoopLoaded"},
    {6015, 'C', 222, 186, 100, 12, "LoopList"},   {6032, 'A', 222, 203, 100, 12, "InvertRight"},
    {6024, 'A', 222, 220, 100, 12, "SinglePlay"}, {6023, 'C', 222, 237, 100, 12, "HiPriority"},
    {6021, 'C', 222, 254, 100, 12, "Spindown"},   {6031, 'C', 222, 271, 100, 12, "TitleInfo"},
};

wxWindow* Control(int id) { return wxWindow::FindWindowById(id, LiveWindow(WINDOWMAIN)); }

// The controls of the table among the panel's children, in creation order: the check
// buttons' own labels and the focus holder are not in the table.
std::vector<wxWindow*> TableControls(wxWindow* panel) {
  std::vector<wxWindow*> out;
  for (wxWindow* child : panel->GetChildren()) {
    if (dynamic_cast<FocusHolder*>(child) != nullptr) continue;
    if (dynamic_cast<wxStaticText*>(child) != nullptr && child->GetId() < 0) continue;
    out.push_back(child);
  }
  return out;
}

TEST(MainWindowControls, EveryControlOfTheTableInItsPlaceAndOrder) {
  auto* frame = new MainFrame("Sonivar", wxPoint(0, 0), wxSize(312, 336));
  frame->Show();
  gui::PumpUntil([frame] { return frame->IsShownOnScreen(); });
  std::vector<wxWindow*> controls = TableControls(frame->Panel());
  ASSERT_EQ(controls.size(), std::size(kTable));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Expected& e = kTable[i];
    wxWindow* c = controls[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " id " << e.id);
    ASSERT_EQ(c->GetId(), e.id);
    EXPECT_EQ(c->GetPosition(), wxPoint(e.x, e.y));
    switch (e.kind) {
      case 'P':
        EXPECT_NE(dynamic_cast<PushButton*>(c), nullptr);
        EXPECT_EQ(c->GetSize(), wxSize(e.w, e.h));
        break;
      case 'C':
      case 'A': {
        auto* check = dynamic_cast<CheckButton*>(c);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->GetCreationSize(), wxSize(e.w, e.h));
        EXPECT_EQ(check->IsAlert(), e.kind == 'A');
        EXPECT_EQ(check->GetDescriptor(), e.text);
        EXPECT_FALSE(check->GetValue());
        break;
      }
      case 'S':
        EXPECT_NE(dynamic_cast<ImageSlider*>(c), nullptr);
        EXPECT_EQ(c->GetSize().y, e.h);
        if (e.id != ID_POSITION) {
          EXPECT_EQ(c->GetSize().x, e.w);
        }
        break;
      case 'T':
        ASSERT_NE(dynamic_cast<wxStaticText*>(c), nullptr);
        EXPECT_EQ(dynamic_cast<wxStaticText*>(c)->GetLabelText(), e.text);
        break;
      case 'N':
        EXPECT_NE(dynamic_cast<ArrowSpin*>(c), nullptr);
        EXPECT_EQ(c->GetSize(), wxSize(e.w, e.h));
        break;
      case 'B':
        EXPECT_NE(dynamic_cast<wxComboBox*>(c), nullptr);
        EXPECT_EQ(c->GetSize(), wxSize(e.w, e.h));
        break;
    }
  }
  // The sliders' ranges and first values, the choosers' choices.
  struct Range {
    int id, value, maximum;
  };
  for (const Range& r : {Range{6150, 0, 1000}, Range{6146, 500, 1000}, Range{6147, 500, 1000},
                         Range{6148, 50, 100}, Range{6149, 0, 64}}) {
    auto* s = dynamic_cast<ImageSlider*>(wxWindow::FindWindowById(r.id, frame));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetValue(), r.value) << r.id;
    EXPECT_EQ(s->GetMin(), 0);
    EXPECT_EQ(s->GetMax(), r.maximum) << r.id;
    EXPECT_EQ(s->IsVertical(), r.id != ID_POSITION);
  }
  auto* output = dynamic_cast<wxComboBox*>(wxWindow::FindWindowById(ID_OUTPUT, frame));
  auto* mode = dynamic_cast<wxComboBox*>(wxWindow::FindWindowById(ID_BUFFERMODE, frame));
  ASSERT_TRUE(output && mode);
  EXPECT_EQ(output->GetStrings(),
            wxArrayString(5, std::vector<wxString>{"Sound", "ogg file", "flac file", "wav file",
                                                    "aif file"}.data()));
  EXPECT_EQ(mode->GetStrings(),
            wxArrayString(3, std::vector<wxString>{"Mem", "Vdisk", "Direct"}.data()));
  // The focus rests on the focus holder, the Spindown check cannot be used, and the
  // four timers carry their ids.
  EXPECT_NE(dynamic_cast<FocusHolder*>(wxWindow::FindFocus()), nullptr);
  EXPECT_FALSE(wxWindow::FindWindowById(ID_SPINDOWN, frame)->IsEnabled());
  EXPECT_EQ(frame->ListChangeTimer.GetId(), 71);
  EXPECT_EQ(frame->PlayLoopTimer.GetId(), 72);
  EXPECT_EQ(frame->PlayClickTimer.GetId(), 73);
  EXPECT_EQ(frame->StopClickTimer.GetId(), 74);
  frame->Destroy();
  gui::PumpFor(20);
}

// The started program with factory settings and no list.
class MainWindow : public ::testing::Test {
 protected:
  Home home_;
  StartedProgram program_;
  MainFrame* frame() const { return StartedProgram::Frame(); }
};

TEST_F(MainWindow, ShowsTheSettingsInItsControls) {
  ASSERT_NE(frame(), nullptr);
  auto text = [](int id) { return dynamic_cast<wxStaticText*>(Control(id))->GetLabelText(); };
  auto on = [](int id) { return dynamic_cast<CheckButton*>(Control(id))->GetValue(); };
  // Factory settings: full volume, limiter on at level 40, stereo, loop list, equalizer.
  EXPECT_EQ(text(ID_LEFTTEXT), "max");
  EXPECT_EQ(text(ID_RIGHTTEXT), "max");
  EXPECT_EQ(dynamic_cast<ImageSlider*>(Control(ID_VOLLEFT))->GetValue(), 1000);
  EXPECT_EQ(text(ID_LIMITERTEXT), "+04.0");
  EXPECT_EQ(dynamic_cast<ImageSlider*>(Control(ID_LIMITERLEVEL))->GetValue(), 40);
  EXPECT_EQ(dynamic_cast<CheckButton*>(Control(ID_LIMIT))->GetDescriptor(), "0.0");
  EXPECT_EQ(text(ID_BUFFERTEXT), wxString::Format("Buffer %d", g_sets.buffersize));
  EXPECT_EQ(text(ID_OUTPUTMODETEXT), "Output Stereo");
  EXPECT_EQ(dynamic_cast<CheckButton*>(Control(ID_MONO3))->GetDescriptor(), "rev");
  EXPECT_EQ(text(ID_MIXTEXT), "100");
  EXPECT_TRUE(on(ID_LOOPLIST));
  EXPECT_TRUE(on(ID_EQUALIZER));
  EXPECT_TRUE(on(ID_LIMIT));
  EXPECT_FALSE(on(ID_RANDOM));
  EXPECT_FALSE(on(ID_ALTSIZES));
  EXPECT_EQ(dynamic_cast<wxComboBox*>(Control(ID_OUTPUT))->GetSelection(), 0);
  EXPECT_EQ(dynamic_cast<wxComboBox*>(Control(ID_BUFFERMODE))->GetSelection(), g_sets.buffermode);
  // The window sits at its rectangle of the size set in use, the area below the menu bar.
  EXPECT_EQ(frame()->GetClientSize(), wxSize(g_sets.mainw[0], g_sets.mainh[0]));
}

TEST_F(MainWindow, ButtonsAndTimersReachTheirCommands) {
  ASSERT_NE(frame(), nullptr);
  // A click on Play (simulated as the auto-play timer does) arms the play timer.
  l_songsindex[0] = 7;
  PushButtonSimulateClick(WINDOWMAIN, ID_PLAY);
  EXPECT_TRUE(frame()->PlayLoopTimer.IsRunning());
  EXPECT_EQ(frame()->PlayLoopTimer.GetInterval(), 100);
  EXPECT_EQ(l_songsindex[0], -1);
  frame()->PlayLoopTimer.Stop();
  // The stop timer clicks Stop, which shows "Stopped" while nothing plays.
  WindowSetTitle(WINDOWMAIN, "");
  TimerStartStopClick(1);
  EXPECT_TRUE(gui::PumpUntil([this] { return frame()->GetTitle().EndsWith("  Stopped"); }));
  EXPECT_FALSE(frame()->StopClickTimer.IsRunning());
  // The auto-play timer clicks Play.
  TimerStartPlayClick(1);
  EXPECT_TRUE(gui::PumpUntil([this] { return frame()->PlayLoopTimer.IsRunning(); }));
  frame()->PlayLoopTimer.Stop();
  g_stopall = 0;
  g_state.stop = 0;
}

TEST_F(MainWindow, ChecksChoosersAndSpinsChangeTheSettings) {
  ASSERT_NE(frame(), nullptr);
  auto click = [](int id) { gui::Click(Control(id), 5, 5); };
  click(ID_RANDOM);
  EXPECT_EQ(g_sets.random, 1);
  click(ID_RANDOM);
  EXPECT_EQ(g_sets.random, 0);
  click(ID_BALANCE);
  EXPECT_EQ(g_sets.volumesplit, 1);
  // The title-info check cycles the mode; it is on for modes 1 and 2.
  click(ID_TITLEINFO);
  EXPECT_EQ(g_sets.titlemode, 1);
  EXPECT_TRUE(frame()->GetTitle().EndsWith("(Song name)"));
  click(ID_TITLEINFO);
  click(ID_TITLEINFO);
  EXPECT_EQ(g_sets.titlemode, 0);
  EXPECT_FALSE(dynamic_cast<CheckButton*>(Control(ID_TITLEINFO))->GetValue());
  // Both channel boxes: the mono mix, the mix slider becomes the pan.
  click(ID_MONOL);
  click(ID_MONOR);
  EXPECT_EQ(g_sets.monoflags & 3, 3);
  EXPECT_EQ(dynamic_cast<wxStaticText*>(Control(ID_OUTPUTMODETEXT))->GetLabelText(), "Output Mono");
  EXPECT_EQ(dynamic_cast<wxStaticText*>(Control(ID_MIXCAPTION))->GetLabelText(), "Pan");
  // Choosing "wav file" turns Single Play on.
  auto* output = dynamic_cast<wxComboBox*>(Control(ID_OUTPUT));
  g_sets.singleplay = 0;
  output->SetSelection(3);
  wxCommandEvent chosen(wxEVT_COMBOBOX, ID_OUTPUT);
  chosen.SetEventObject(output);
  chosen.SetInt(3);
  output->GetEventHandler()->ProcessEvent(chosen);
  EXPECT_EQ(g_sets.output, 3);
  EXPECT_EQ(g_sets.singleplay, 1);
  EXPECT_TRUE(dynamic_cast<CheckButton*>(Control(ID_SINGLEPLAY))->GetValue());
  EXPECT_NE(dynamic_cast<FocusHolder*>(wxWindow::FindFocus()), nullptr);
  // The buffer spin steps by 16 in memory mode; the limiter spin by one.
  g_sets.buffermode = 0;
  g_sets.buffersize = 32;
  wxSpinEvent up(wxEVT_SPIN_UP, ID_SPINBUFFER);
  Control(ID_SPINBUFFER)->GetEventHandler()->ProcessEvent(up);
  EXPECT_EQ(g_sets.buffersize, 48);
  EXPECT_EQ(dynamic_cast<wxStaticText*>(Control(ID_BUFFERTEXT))->GetLabelText(), "Buffer 48");
  g_sets.limiterlevel = 64;
  wxSpinEvent limitup(wxEVT_SPIN_UP, ID_SPINLIMITER);
  Control(ID_SPINLIMITER)->GetEventHandler()->ProcessEvent(limitup);
  EXPECT_EQ(g_sets.limiterlevel, 64);
  EXPECT_EQ(dynamic_cast<wxStaticText*>(Control(ID_LIMITERTEXT))->GetLabelText(), "+16.0");
}

TEST_F(MainWindow, DroppedFilesBecomeASortedListOpenedByTheTimers) {
  ASSERT_NE(frame(), nullptr);
  std::vector<std::string> songs = {home_.Path("c.wav"), home_.Path("a.wav"), home_.Path("b.wav")};
  for (std::size_t i = 0; i < songs.size(); ++i) app_test::WriteWav(songs[i], 100, static_cast<int>(i));
  wxArrayString dropped;
  for (const std::string& s : songs) dropped.Add(FromFileName(s.c_str()));
  FileDropTarget target;
  // Nothing plays: the list opens after 100 ms.
  EXPECT_TRUE(target.OnDropFiles(0, 0, dropped));
  std::ifstream list(g_droplistpath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(list, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{songs[1], songs[2], songs[0]}));
  EXPECT_TRUE(frame()->ListChangeTimer.IsRunning());
  EXPECT_EQ(frame()->ListChangeTimer.GetInterval(), 100);
  EXPECT_FALSE(frame()->StopClickTimer.IsRunning());
  frame()->ListChangeTimer.Stop();
  // While playing: Stop after 100 ms, the list 3000 ms after the drop.
  g_playing = 1;
  EXPECT_TRUE(target.OnDropFiles(0, 0, dropped));
  g_playing = 0;
  EXPECT_EQ(frame()->StopClickTimer.GetInterval(), 100);
  EXPECT_TRUE(frame()->StopClickTimer.IsRunning());
  EXPECT_EQ(frame()->ListChangeTimer.GetInterval(), 3000);
  EXPECT_TRUE(frame()->ListChangeTimer.IsRunning());
  frame()->StopClickTimer.Stop();
  frame()->ListChangeTimer.Stop();
  // Nothing playable: the drop is taken and the current list stays.
  gui::LogWatch log;
  std::ofstream(home_.Path("notes.txt")) << "text\n";
  wxArrayString other;
  other.Add(FromFileName(home_.Path("notes.txt").c_str()));
  EXPECT_TRUE(target.OnDropFiles(0, 0, other));
  EXPECT_TRUE(log.Contains("OnDropFiles svSongListMake failed"));
  EXPECT_FALSE(frame()->ListChangeTimer.IsRunning());
}

TEST_F(MainWindow, ScreenSizeFlipsTheSizeSetOnceAndBack) {
  ASSERT_NE(frame(), nullptr);
  int dw = 0, dh = 0;
  DisplayGetSize(&dw, &dh);
  const Settings before = g_sets;
  ASSERT_EQ(g_sets.altsizes, 0);
  auto* altsizes = dynamic_cast<CheckButton*>(Control(ID_ALTSIZES));
  const wxSize set1(g_sets.mainw[1], g_sets.mainh[1]);
  frame()->SetSize(dw, dh);
  EXPECT_TRUE(gui::PumpUntil([&] { return frame()->GetClientSize() == set1; }));
  gui::PumpFor(100);
  EXPECT_EQ(g_sets.altsizes, 1);
  EXPECT_TRUE(altsizes->GetValue());
  // Neither set keeps the screen-sized rectangle.
  EXPECT_EQ(g_sets.mainw[0], before.mainw[0]);
  EXPECT_EQ(g_sets.mainh[0], before.mainh[0]);
  EXPECT_EQ(wxSize(g_sets.mainw[1], g_sets.mainh[1]), set1);
  // A second maximise flips back.
  frame()->SetSize(dw, dh);
  const wxSize set0(before.mainw[0], before.mainh[0]);
  EXPECT_TRUE(gui::PumpUntil([&] { return frame()->GetClientSize() == set0; }));
  gui::PumpFor(100);
  EXPECT_EQ(g_sets.altsizes, 0);
  EXPECT_FALSE(altsizes->GetValue());
  EXPECT_EQ(frame()->GetClientSize(), set0);
  // A set whose rectangle is itself screen-sized: one flip to it, and no flip back on
  // the sizes it reports.
  g_sets.mainw[1] = dw, g_sets.mainh[1] = dh;
  frame()->SetSize(dw, dh);
  EXPECT_TRUE(gui::PumpUntil([] { return g_sets.altsizes == 1; }));
  frame()->SetSize(dw, dh + 1);
  gui::PumpFor(100);
  EXPECT_EQ(g_sets.altsizes, 1);
  EXPECT_EQ(g_sets.mainw[0], before.mainw[0]);
}

TEST_F(MainWindow, WideningStretchesOnlyThePositionSlider) {
  ASSERT_NE(frame(), nullptr);
  gui::Settle();
  std::map<wxWindow*, wxRect> before;
  for (wxWindow* c : frame()->Panel()->GetChildren()) before[c] = c->GetRect();
  const wxSize size = frame()->GetSize();
  frame()->SetSize(size.x + 200, size.y);
  ASSERT_TRUE(gui::PumpUntil([&] { return Control(ID_POSITION)->GetSize().x == before[Control(ID_POSITION)].width + 200; }));
  for (wxWindow* c : frame()->Panel()->GetChildren()) {
    if (c->GetId() == ID_POSITION) continue;
    EXPECT_EQ(c->GetRect(), before[c]) << c->GetName() << " " << c->GetId();
  }
  EXPECT_EQ(Control(ID_POSITION)->GetPosition(), wxPoint(6, 64));
  EXPECT_EQ(g_sets.mainw[0], size.x + 200);
}

// Moves: the program's own do not drag the child windows; the user's do, unless Shift
// is held.
TEST_F(MainWindow, MovesDragTheChildWindowsUnlessShiftOrProgramMade) {
  ASSERT_NE(frame(), nullptr);
  g_sets.listx[0] = 400, g_sets.listy[0] = 50;
  g_sets.eqx[0] = 10, g_sets.eqy[0] = 500;
  // The program moves the window; the desktop may report it a little off.
  WindowMove(WINDOWMAIN, 40, 30);
  wxMoveEvent echo(wxPoint(45, 52), frame()->GetId());
  echo.SetEventObject(frame());
  frame()->GetEventHandler()->ProcessEvent(echo);
  EXPECT_EQ(g_sets.listx[0], 400);
  EXPECT_EQ(g_sets.eqy[0], 500);
  EXPECT_EQ(g_sets.mainx[0], 45);
  EXPECT_EQ(g_sets.mainy[0], 52);

  // The user drags the window (the button is held) by 20, 10.
  wxUIActionSimulator sim;
  sim.MouseMove(1270, 1010);  // nothing of ours under the pointer
  sim.MouseDown();
  gui::PumpUntil([] { return wxGetMouseState().LeftIsDown(); });
  auto drag = [this](int x, int y) {
    wxMoveEvent moved(wxPoint(x, y), frame()->GetId());
    moved.SetEventObject(frame());
    frame()->GetEventHandler()->ProcessEvent(moved);
  };
  drag(65, 62);
  EXPECT_EQ(g_sets.listx[0], 420);
  EXPECT_EQ(g_sets.listy[0], 60);
  EXPECT_EQ(g_sets.eqx[0], 30);
  EXPECT_EQ(g_sets.eqy[0], 510);
  // With Shift held the main window moves alone.
  sim.KeyDown(WXK_SHIFT);
  ASSERT_TRUE(gui::PumpUntil([] { return IsShiftDown(); }));
  drag(100, 100);
  sim.KeyUp(WXK_SHIFT);
  sim.MouseUp();
  gui::PumpUntil([] { return !IsShiftDown() && !wxGetMouseState().LeftIsDown(); });
  EXPECT_EQ(g_sets.listx[0], 420);
  EXPECT_EQ(g_sets.eqy[0], 510);
  EXPECT_EQ(g_sets.mainx[0], 100);
  EXPECT_EQ(g_sets.mainy[0], 100);
}

TEST_F(MainWindow, WheelStepsTheVolumeAndShowsItOnce) {
  ASSERT_NE(frame(), nullptr);
  auto wheel = [](wxWindow* w, int rotation) {
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.SetEventObject(w);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    w->GetEventHandler()->ProcessEvent(event);
  };
  g_sets.volumesplit = 0;
  wheel(Control(ID_RANDOM), -120);
  EXPECT_EQ(g_sets.volumeleft, 950);
  EXPECT_EQ(g_sets.volumeright, 950);
  EXPECT_TRUE(frame()->GetTitle().EndsWith("Volume 95%"));
  EXPECT_EQ(g_titlerestore, 1);
  wheel(frame()->Panel(), 120);
  EXPECT_EQ(g_sets.volumeleft, 1000);
  // With "Use MouseWheel" off the wheel changes nothing.
  g_sets.usemousewheel = 0;
  wheel(Control(ID_RANDOM), -120);
  EXPECT_EQ(g_sets.volumeleft, 1000);
  g_sets.usemousewheel = 1;
}

TEST_F(MainWindow, QuitButtonEndsTheRunWhenNothingPlays) {
  ASSERT_NE(frame(), nullptr);
  PushButtonSimulateClick(WINDOWMAIN, ID_QUIT);
  EXPECT_TRUE(svShutdownDone());
  EXPECT_TRUE(gui::PumpUntil([] { return g_windows[WINDOWMAIN] == nullptr; }));
}

// A click in the List window away from its list, while the list has the focus, hands
// the focus to the window's focus holder, so typed keys reach the commands; a click on
// the list itself leaves it there.
TEST_F(MainWindow, LeftUpMovesTheFocusOffTheTypingControl) {
  gui::TestWindow list(WINDOWLIST, wxSize(300, 200));
  auto* rows = new wxListCtrl(list.panel(), ID_LISTCTRL, wxPoint(0, 30), wxSize(200, 100),
                              wxLC_REPORT);
  auto* other = new wxStaticText(list.panel(), ID_VIEWSONGLIST, "Songs", wxPoint(210, 2));
  auto* holder = new FocusHolder(list.panel());
  list.Show();
  auto leftup = [](wxWindow* w) {
    wxMouseEvent event(wxEVT_LEFT_UP);
    event.SetEventObject(w);
    return w->GetEventHandler()->ProcessEvent(event);
  };
  rows->SetFocus();
  ASSERT_TRUE(gui::PumpUntil([rows] { return wxWindow::FindFocus() == rows; }));
  leftup(rows);
  EXPECT_EQ(wxWindow::FindFocus(), rows);
  leftup(other);
  EXPECT_TRUE(gui::PumpUntil([holder] { return wxWindow::FindFocus() == holder; }));
  // With "Use Keyboard" off the focus stays where the user put it.
  g_sets.usekeyboard = 0;
  rows->SetFocus();
  ASSERT_TRUE(gui::PumpUntil([rows] { return wxWindow::FindFocus() == rows; }));
  leftup(other);
  gui::PumpFor(50);
  EXPECT_EQ(wxWindow::FindFocus(), rows);
  g_sets.usekeyboard = 1;
}

// A list of two songs: the window while the first one plays, written as a picture.
TEST(MainWindowPlaying, PictureWhilePlayingAndCloseStopsFirst) {
  Home home;
  std::vector<std::string> songs = {home.Path("first song.wav"), home.Path("second song.aif")};
  app_test::WriteWav(songs[0], 8 * app_test::kRate, 1);
  app_test::WriteAif(songs[1], app_test::kRate, 2);
  StartedProgram program(songs);
  MainFrame* frame = StartedProgram::Frame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(gui::PumpUntil([] { return g_playing.load() != 0 && g_state.position.load() > 1000; }, 10000));
  // The display tick (once a second) shows the time.
  ASSERT_TRUE(gui::PumpUntil([] {
    return dynamic_cast<wxStaticText*>(Control(ID_TIMETEXT))->GetLabelText() != "--:--:--.-";
  }));
  gui::Settle();
  const std::string shot = gui::SavePng(gui::Capture(frame), "main_window.png");
  EXPECT_FALSE(shot.empty());
  std::printf("main window picture: %s\n", shot.c_str());
  EXPECT_TRUE(frame->GetTitle().StartsWith("Sonivar svdrop"));
  EXPECT_FALSE(dynamic_cast<PushButton*>(Control(ID_PLAY))->IsEnabled());
  EXPECT_NE(dynamic_cast<wxStaticText*>(Control(ID_TIMETEXT))->GetLabelText(), "--:--:--.-");

  // The slider let go during a pause: pause off takes the song there.
  ASSERT_TRUE(gui::PumpUntil([] { return g_state.position.load() > 2500; }, 10000));
  TogglePause();
  EXPECT_EQ(g_paused.load(), 1);
  EXPECT_TRUE(dynamic_cast<PushButton*>(Control(ID_PAUSE))->IsForcedDown());
  const int32_t atpause = g_state.position.load();
  PositionSliderRelease(50);  // 0.4 s into the song
  TogglePause();
  EXPECT_FALSE(dynamic_cast<PushButton*>(Control(ID_PAUSE))->IsForcedDown());
  // Only the seek takes the position back below where the pause found it; from 0.4 s
  // the song plays on for more than 2 s before it could pass that point again.
  EXPECT_TRUE(gui::PumpUntil([atpause] { return g_state.position.load() < atpause; }, 30000));

  // Closing while playing stops first: the window stays until the play thread has ended.
  WindowClose(WINDOWMAIN);
  EXPECT_TRUE(WindowExists(WINDOWMAIN));
  EXPECT_EQ(g_quitafter, 1);
  EXPECT_EQ(g_stopall.load(), 1);
  EXPECT_TRUE(gui::PumpUntil([] { return !WindowExists(WINDOWMAIN); }, 10000));
  EXPECT_TRUE(svShutdownDone());
  EXPECT_NE(g_state.stop.load() & kStopThreadEnded, 0u);
  EXPECT_EQ(g_state.thread, nullptr);
}

// Stopped, "wav file" chosen and Play pressed: the next song goes into the file output
// folder (Single Play came on with the choice), its samples unchanged with the equalizer
// off.
TEST(MainWindowPlaying, WavFileOutputWritesTheNextSong) {
  Home home;
  std::vector<std::string> songs = {home.Path("one.wav"), home.Path("two.aif")};
  app_test::WriteWav(songs[0], 8 * app_test::kRate, 1);
  const int64_t frames = app_test::kRate / 2;
  app_test::WriteAif(songs[1], frames, 2);
  StartedProgram program(songs);
  ASSERT_NE(StartedProgram::Frame(), nullptr);
  ASSERT_TRUE(gui::PumpUntil([] { return g_state.position.load() > 0; }, 10000));
  PushButtonSimulateClick(WINDOWMAIN, ID_STOP);
  ASSERT_TRUE(gui::PumpUntil([] { return g_playstate == kPlayStopped; }, 10000));

  g_sets.eqflags = 0;
  auto* output = dynamic_cast<wxComboBox*>(Control(ID_OUTPUT));
  ASSERT_TRUE(output->IsEnabled());
  output->SetSelection(3);
  wxCommandEvent chosen(wxEVT_COMBOBOX, ID_OUTPUT);
  chosen.SetEventObject(output);
  output->GetEventHandler()->ProcessEvent(chosen);
  ASSERT_EQ(g_sets.singleplay, 1);
  // The file is written in a few milliseconds, so the session may start and end
  // between two looks: wait for what it leaves behind, the player idle again (Play arms
  // its timer at once) and the file at its full size.
  PushButtonSimulateClick(WINDOWMAIN, ID_PLAY);
  MainFrame* frame = StartedProgram::Frame();
  ASSERT_TRUE(frame->PlayLoopTimer.IsRunning());
  const std::string written = g_fileoutdir + "/two.aif.wav";
  const std::uintmax_t complete = static_cast<std::uintmax_t>(44 + frames * 4);
  ASSERT_TRUE(gui::PumpUntil(
      [&] {
        std::error_code ec;
        return app_test::PlayerIdle(frame) && std::filesystem::file_size(written, ec) == complete;
      },
      60000))
      << written;

  const std::vector<unsigned char> file = app_test::ReadBytes(written);
  ASSERT_EQ(file.size(), static_cast<std::size_t>(44 + frames * 4)) << written;
  for (int64_t f = 0; f < frames; ++f) {
    const std::size_t at = static_cast<std::size_t>(44 + f * 4);
    const int16_t left = static_cast<int16_t>(file[at] | file[at + 1] << 8);
    const int16_t right = static_cast<int16_t>(file[at + 2] | file[at + 3] << 8);
    ASSERT_EQ(left, app_test::SongSample(2, f)) << f;
    ASSERT_EQ(right, -app_test::SongSample(2, f)) << f;
  }
}

}  // namespace
