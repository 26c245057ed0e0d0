// The Advanced Settings, File Output and Prompt Number windows and the text viewers on
// the real toolkit, in the started program: what each shows, what its controls change,
// Escape in the windows that act as dialogs, their controls inside their frames under a
// window manager, and pictures of each for people to look at.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "engine/file_conversion.h"
#include "engine/key_commands.h"
#include "engine/text_viewer.h"
#include "engine/transport_settings.h"
#include "engine/transport_windows.h"
#include "settings/settings_record.h"
#include "settings/convert_settings.h"
#include "settings/replay_gain_settings.h"
#include "ui/controls/check_button.h"

namespace {

using app_test::Home;
using app_test::StartedProgram;

// Gives null in three cases: the window is not open, it has no such control, or the control is of
// another type. The tests also use that null to show that a control is absent. The search stays
// inside the one frame, so an id shared by several windows, such as ID_CLOSEBUTTON, finds the
// right control.
template <typename T>
T* ControlOf(int window, int id) {
  wxFrame* frame = LiveWindow(window);
  return frame == nullptr ? nullptr : dynamic_cast<T*>(wxWindow::FindWindowById(id, frame));
}

// Sends a control's own event as a click or a choice of the user would.
void Press(int window, int id) {
  auto* b = ControlOf<wxButton>(window, id);
  // A failed ASSERT leaves only this helper, not the test that called it; the test goes on with
  // its next line.
  ASSERT_NE(b, nullptr) << id;
  wxCommandEvent e(wxEVT_BUTTON, id);
  e.SetEventObject(b);
  // ProcessEvent runs the handler before it returns, so a caller can check the effect on its next
  // line without pumping.
  b->GetEventHandler()->ProcessEvent(e);
}
void Choose(int window, int id, int index) {
  auto* c = ControlOf<wxComboBox>(window, id);
  ASSERT_NE(c, nullptr) << id;
  // SetSelection changes the chooser without sending an event, so the handler would not hear of
  // the choice without the event sent below.
  c->SetSelection(index);
  wxCommandEvent e(wxEVT_COMBOBOX, id);
  e.SetEventObject(c);
  e.SetInt(index);
  c->GetEventHandler()->ProcessEvent(e);
}

// The multi-line text area of a viewer.
wxTextCtrl* TextArea(int window) {
  wxFrame* frame = LiveWindow(window);
  if (frame == nullptr) return nullptr;
  // A depth-first walk with its own stack, because the text area may sit inside panels at any
  // depth. Children are added only after their parent has been looked at. The IsMultiLine test
  // passes over one-line fields such as the search field.
  std::vector<wxWindow*> todo(frame->GetChildren().begin(), frame->GetChildren().end());
  while (!todo.empty()) {
    wxWindow* w = todo.back();
    todo.pop_back();
    if (auto* t = dynamic_cast<wxTextCtrl*>(w); t != nullptr && t->IsMultiLine()) return t;
    todo.insert(todo.end(), w->GetChildren().begin(), w->GetChildren().end());
  }
  return nullptr;
}

// The window must be open, as it goes to the capture unchecked. ".png" is added to whatever name
// is given, so "file_output.ogg" becomes "file_output.ogg.png".
void Picture(int window, const std::string& name) {
  gui::Settle();
  EXPECT_FALSE(gui::SavePng(gui::Capture(LiveWindow(window)), name + ".png").empty());
}

class SmallWindows : public ::testing::Test {
 protected:
  Home home_;
  StartedProgram program_;
};

// Opens the window twice and closes it once by its button and once by DoWindowAdvanced(0). What
// the second window shows can then only come from what was stored outside the first.
TEST_F(SmallWindows, AdvancedSettingsSetsTheReopenOptionAndKeepsItsPlace) {
  // Starts from a cleared option, so that both the unticked check and the later change to 1 mean
  // something.
  svSetStore(g_sets.outputs[0].flags, 0);
  DoWindowAdvanced(1);
  wxFrame* frame = LiveWindow(WINDOWADVANCED);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetTitle(), "Sonivar Advanced Settings");
  EXPECT_EQ(frame->GetSize(), wxSize(400, 300));
  auto* check = ControlOf<CheckButton>(WINDOWADVANCED, ID_REOPENCHANNEL);
  ASSERT_NE(check, nullptr);
  EXPECT_FALSE(check->GetValue());
  EXPECT_EQ(check->GetDescriptor(), " Close and re-open sound channel between songs (default no)");
  Picture(WINDOWADVANCED, "advanced_settings");
  wxCommandEvent toggled(wxEVT_CHECKBOX, ID_REOPENCHANNEL);
  toggled.SetEventObject(check);
  // The event carries the new state in its int. The check itself is not clicked, so the flag
  // tested next is set by the handler from this event.
  toggled.SetInt(1);
  check->GetEventHandler()->ProcessEvent(toggled);
  EXPECT_EQ(g_sets.outputs[0].flags, 1);

  // A size other than the 400 x 300 it opened with, so that the width of 420 found after closing
  // proves the rectangle was stored.
  frame->SetSize(wxSize(420, 310));
  Press(WINDOWADVANCED, ID_CLOSEBUTTON);
  EXPECT_EQ(LiveWindow(WINDOWADVANCED), nullptr);
  EXPECT_EQ(g_advancedrect.width, 420);
  DoWindowAdvanced(1);
  ASSERT_NE(LiveWindow(WINDOWADVANCED), nullptr);
  EXPECT_EQ(LiveWindow(WINDOWADVANCED)->GetSize(), wxSize(420, 310));
  EXPECT_TRUE(ControlOf<CheckButton>(WINDOWADVANCED, ID_REOPENCHANNEL)->GetValue());
  DoWindowAdvanced(0);
  EXPECT_EQ(LiveWindow(WINDOWADVANCED), nullptr);
  // The rectangle is a global and does not go away with the fixture, so the size the test began
  // with is put back by hand.
  g_advancedrect = WindowRect{1, 1, 400, 300};
}

TEST_F(SmallWindows, AdvancedSettingsSetsTheReplayGainPreampAndFileOutput) {
  DoWindowAdvanced(1);
  auto* preamp = ControlOf<wxSpinCtrlDouble>(WINDOWADVANCED, ID_RGPREAMP);
  auto* fileout = ControlOf<CheckButton>(WINDOWADVANCED, ID_RGFILEOUTPUT);
  ASSERT_NE(preamp, nullptr);
  ASSERT_NE(fileout, nullptr);
  // The defaults, and the preamp's range.
  EXPECT_EQ(preamp->GetValue(), 0.0);
  // Songs converted at once: 0 (one per core) by the factory, stored in its own file.
  auto* jobs = ControlOf<wxSpinCtrl>(WINDOWADVANCED, ID_CONVERTJOBS);
  ASSERT_NE(jobs, nullptr);
  EXPECT_EQ(jobs->GetValue(), 0);
  jobs->SetValue(2);
  wxSpinEvent jobsspun(wxEVT_SPINCTRL, ID_CONVERTJOBS);
  jobsspun.SetEventObject(jobs);
  jobsspun.SetPosition(2);
  jobs->GetEventHandler()->ProcessEvent(jobsspun);
  ConvertSettings convert;
  ASSERT_EQ(LoadConvertSettings(ConvertSettingsPath(), &convert), 0);
  EXPECT_EQ(convert.jobs, 2);
  EXPECT_EQ(g_conversion.jobs, 2);
  SetConvertJobs(0);
  EXPECT_EQ(preamp->GetMin(), -15.0);
  EXPECT_EQ(preamp->GetMax(), 15.0);
  EXPECT_FALSE(fileout->GetValue());
  preamp->SetValue(-4.5);
  wxSpinDoubleEvent spun(wxEVT_SPINCTRLDOUBLE, ID_RGPREAMP, -4.5);
  spun.SetEventObject(preamp);
  preamp->GetEventHandler()->ProcessEvent(spun);
  wxCommandEvent toggled(wxEVT_CHECKBOX, ID_RGFILEOUTPUT);
  toggled.SetEventObject(fileout);
  toggled.SetInt(1);
  fileout->GetEventHandler()->ProcessEvent(toggled);
  EXPECT_EQ(g_replaygain.preamp_db, -4.5);
  EXPECT_TRUE(g_replaygain.apply_to_file_output);
  ReplayGainSettings stored;
  ASSERT_EQ(LoadReplayGainSettings(ReplayGainSettingsPath(), &stored), 0);
  EXPECT_EQ(stored, g_replaygain);
  // Made again, the window shows the settings as they are.
  DoWindowAdvanced(0);
  DoWindowAdvanced(1);
  EXPECT_EQ(ControlOf<wxSpinCtrlDouble>(WINDOWADVANCED, ID_RGPREAMP)->GetValue(), -4.5);
  EXPECT_TRUE(ControlOf<CheckButton>(WINDOWADVANCED, ID_RGFILEOUTPUT)->GetValue());
  DoWindowAdvanced(0);
}

TEST_F(SmallWindows, FileOutputWindowOfEachType) {
  const char* extensions[5] = {"", ".ogg", ".flac", ".wav", ".aif"};
  for (int type = 1; type <= 4; ++type) {
    SCOPED_TRACE(type);
    SetOutputType(type);
    const int window = WindowOutOfType(type);
    ASSERT_NE(LiveWindow(window), nullptr);
    for (int other = 1; other <= 4; ++other)
      if (other != type) {
        EXPECT_EQ(LiveWindow(WindowOutOfType(other)), nullptr);
      }
    EXPECT_EQ(LiveWindow(window)->GetTitle(),
              wxString::Format("Sonivar %s File Output", extensions[type]));
    EXPECT_EQ(ControlOf<wxStaticText>(window, ID_OUTFOLDERTEXT)->GetLabel(),
              wxString::FromUTF8(g_sets.outputs[kOutputSlotOfType[type]].folder));
    // Only the Ogg Vorbis window has its two choosers.
    EXPECT_EQ(ControlOf<wxComboBox>(window, ID_OUTBITRATE) != nullptr, type == 1);
    EXPECT_EQ(ControlOf<wxComboBox>(window, ID_OUTMODE) != nullptr, type == 1);
    EXPECT_EQ(g_sets.fileoutwindow, 1);
    // What Play writes, and the conversion's bar and figures, lie inside the window.
    const wxRect client(LiveWindow(window)->GetClientSize());
    for (int id : {ID_OUTPLAN, ID_OUTGAUGE, ID_OUTPROGRESS}) {
      wxWindow* control = LiveWindow(window)->FindWindow(id);
      ASSERT_NE(control, nullptr) << id;
      EXPECT_TRUE(client.Contains(control->GetRect())) << id;
    }
    EXPECT_TRUE(ControlOf<wxStaticText>(window, ID_OUTPLAN)->GetLabel().StartsWith("Single Play is on"));
    Picture(window, std::string("file_output") + extensions[type]);
  }

  // Ogg: the choosers show and change the slot's settings; Mono survives a type switch.
  SetOutputType(1);
  auto* bitrate = ControlOf<wxComboBox>(WINDOWOUT1, ID_OUTBITRATE);
  ASSERT_NE(bitrate, nullptr);
  EXPECT_EQ(bitrate->GetCount(), 14u);
  EXPECT_EQ(bitrate->GetSelection(), g_sets.outputs[kOutputSlotOfType[1]].param1);
  Choose(WINDOWOUT1, ID_OUTBITRATE, 13);
  Choose(WINDOWOUT1, ID_OUTMODE, 1);
  EXPECT_EQ(g_sets.outputs[kOutputSlotOfType[1]].param1, 13);
  EXPECT_EQ(g_sets.outputs[kOutputSlotOfType[1]].flags, 1);
  SetOutputType(3);
  SetOutputType(1);
  EXPECT_EQ(ControlOf<wxComboBox>(WINDOWOUT1, ID_OUTMODE)->GetStringSelection(), "Mono");
  EXPECT_EQ(ControlOf<wxComboBox>(WINDOWOUT1, ID_OUTBITRATE)->GetSelection(), 13);

  // Closing the window clears its own slot and forgets it as open.
  LiveWindow(WINDOWOUT1)->Close(false);
  EXPECT_EQ(LiveWindow(WINDOWOUT1), nullptr);
  EXPECT_EQ(g_sets.fileoutwindow, 0);
  EXPECT_EQ(MenuIsChecked(MENU_SHOW, MENU_SHOWFILEOUT), 0);
  SetOutputType(0);
}

TEST(SmallWindowsConverting, ChangeFolderSendsTheNextConvertedSongThere) {
  Home home;
  const std::string song = home.Path("song.wav");
  app_test::WriteWav(song, app_test::kRate / 4, 3);
  StartedProgram program({song});
  ASSERT_NE(StartedProgram::Frame(), nullptr);
  // Songs given on the command line play at once, to the sound device.
  ASSERT_TRUE(gui::PumpUntil([] { return g_state.position.load() > 0; }, 20000));
  PushButtonSimulateClick(WINDOWMAIN, ID_STOP);
  ASSERT_TRUE(gui::PumpUntil([] { return g_playstate == kPlayStopped; }, 20000));

  g_sets.eqflags = 0;
  SetOutputType(3);  // with Single Play, so one song is converted
  ASSERT_NE(LiveWindow(WINDOWOUT3), nullptr);
  const std::string folder = home.Path("converted");
  std::filesystem::create_directory(folder);
  program.dialogs().Choose({folder});
  Press(WINDOWOUT3, ID_OUTCHANGEFOLDER);
  EXPECT_EQ(std::string(g_sets.outputs[kOutputSlotOfType[3]].folder), folder);
  EXPECT_EQ(ControlOf<wxStaticText>(WINDOWOUT3, ID_OUTFOLDERTEXT)->GetLabel(), folder);

  OnMenuZeroList();
  PushButtonSimulateClick(WINDOWMAIN, ID_PLAY);
  const std::string written = folder + "/song.wav.wav";
  const std::size_t size = 44 + static_cast<std::size_t>(app_test::kRate / 4) * 4;
  // The session has ended and left the whole file behind.
  EXPECT_TRUE(gui::PumpUntil(
      [&] {
        std::error_code ec;
        return app_test::PlayerIdle(StartedProgram::Frame()) &&
               std::filesystem::file_size(written, ec) == size;
      },
      20000))
      << written;
  EXPECT_EQ(ControlOf<wxGauge>(WINDOWOUT3, ID_OUTGAUGE)->GetValue(), 1000);
  EXPECT_EQ(ControlOf<wxStaticText>(WINDOWOUT3, ID_OUTPROGRESS)->GetLabel(), "1 of 1 written");
  SetOutputType(0);
}

TEST(SmallWindowsPlaying, PlayIndexOpensOneWindowAndPlaysTheChosenSong) {
  Home home;
  std::vector<std::string> songs;
  for (int i = 0; i < 3; ++i) {
    songs.push_back(home.Path("song" + std::to_string(i) + ".wav"));
    // Thirty seconds each, so the third song cannot come up by itself within the 20-second wait
    // below: the two before it last a minute.
    app_test::WriteWav(songs.back(), 30 * app_test::kRate, i + 1);
  }
  StartedProgram program(songs);
  ASSERT_TRUE(gui::PumpUntil([] { return g_state.position.load() > 0; }, 20000));

  OnKeyPlayIndex();
  OnKeyPlayIndex();  // a second press opens no second window
  ASSERT_NE(LiveWindow(WINDOWPROMPTNUM), nullptr);
  EXPECT_EQ(LiveWindow(WINDOWPROMPTNUM)->GetTitle(), "Sonivar Prompt Number");
  EXPECT_EQ(ControlOf<wxStaticText>(WINDOWPROMPTNUM, ID_PROMPTTEXT)->GetLabel(),
            "Enter the index of a song to play (1 to 3)");
  EXPECT_EQ(KeyDispatch('x'), 1);  // typing goes to the field, not to the commands
  Picture(WINDOWPROMPTNUM, "prompt_number");

  auto* number = ControlOf<wxTextCtrl>(WINDOWPROMPTNUM, ID_PROMPTNUMBER);
  ASSERT_NE(number, nullptr);
  // Only the leading digits count, so "3rd" is read as 3. The user counts songs from 1 and
  // g_cursong from 0, hence the 2 expected below.
  number->ChangeValue("3rd");
  wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_PROMPTNUMBER);
  enter.SetEventObject(number);
  number->GetEventHandler()->ProcessEvent(enter);
  EXPECT_EQ(LiveWindow(WINDOWPROMPTNUM), nullptr);
  EXPECT_FALSE(PlayIndexPromptPending());
  EXPECT_TRUE(gui::PumpUntil([] { return g_cursong == 2 && g_state.position.load() > 0; }, 20000));

  // Cancel closes without playing anything else.
  OnKeyPlayIndex();
  ASSERT_NE(LiveWindow(WINDOWPROMPTNUM), nullptr);
  Press(WINDOWPROMPTNUM, ID_PROMPTCANCEL);
  EXPECT_EQ(LiveWindow(WINDOWPROMPTNUM), nullptr);
  // 0 means a command took the key, where the open prompt made KeyDispatch return 1. The command
  // on this key is the play-index one, so the prompt is open again on the next line.
  EXPECT_EQ(KeyDispatch('?'), 0);  // the commands take keys again
  ASSERT_NE(LiveWindow(WINDOWPROMPTNUM), nullptr);
  LiveWindow(WINDOWPROMPTNUM)->Close(false);
}

// The windows that act as dialogs: how each is opened, and the window slot it takes.
struct DialogWindow {
  const char* name;
  int window;
  void (*open)();
};
const DialogWindow kDialogWindows[] = {
    {"Prompt Number", WINDOWPROMPTNUM, [] { OnKeyPlayIndex(); }},
    {"Advanced Settings", WINDOWADVANCED, [] { DoWindowAdvanced(1); }},
    {"About", WINDOWABOUT, [] { svViewAbout(); }},
};

// The rectangle of a window inside the client area of its frame.
wxRect RectInFrame(wxWindow* w) {
  wxRect r = w->GetRect();
  for (wxWindow* p = w->GetParent(); p != nullptr && !p->IsTopLevel(); p = p->GetParent())
    r.Offset(p->GetPosition());
  return r;
}

// Every control of a window, its children's included.
std::vector<wxControl*> Controls(wxWindow* window) {
  std::vector<wxControl*> found;
  std::vector<wxWindow*> todo(window->GetChildren().begin(), window->GetChildren().end());
  while (!todo.empty()) {
    wxWindow* w = todo.back();
    todo.pop_back();
    if (auto* c = dynamic_cast<wxControl*>(w); c != nullptr && c->IsShown()) found.push_back(c);
    todo.insert(todo.end(), w->GetChildren().begin(), w->GetChildren().end());
  }
  return found;
}

// Escape closes each of them as its Cancel or Close button does, typed in whichever
// control has the focus.
TEST_F(SmallWindows, EscapeClosesEveryDialogWindow) {
  for (const DialogWindow& d : kDialogWindows) {
    SCOPED_TRACE(d.name);
    d.open();
    wxFrame* frame = LiveWindow(d.window);
    ASSERT_NE(frame, nullptr);
    gui::PumpFor(50);
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* target = focus != nullptr && wxGetTopLevelParent(focus) == frame ? focus : frame;
    // Another key leaves the window open.
    wxKeyEvent other(wxEVT_CHAR_HOOK);
    other.m_keyCode = 'a';
    other.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(other);
    EXPECT_EQ(LiveWindow(d.window), frame);
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(escape);
    EXPECT_EQ(LiveWindow(d.window), nullptr);
    gui::PumpFor(20);
  }
  // The Prompt Number window closed as Cancel closes it: the commands take keys again.
  EXPECT_FALSE(PlayIndexPromptPending());
}

// With a window manager (tests/ui/windows/under_window_manager.sh) the frames have a
// title bar and borders, and every control of a dialog window and of a text viewer lies
// inside what they leave of the window.
TEST_F(SmallWindows, DialogWindowsHoldTheirControlsWithinTheirFrames) {
  if (std::getenv("SV_WINDOW_MANAGER") == nullptr)
    GTEST_SKIP() << "needs a window manager: run by under_window_manager.sh";
  std::vector<DialogWindow> windows(std::begin(kDialogWindows), std::end(kDialogWindows));
  windows.push_back({"Log viewer", WINDOWLOG, [] { svLogView(); }});
  for (const DialogWindow& d : windows) {
    SCOPED_TRACE(d.name);
    d.open();
    wxFrame* frame = LiveWindow(d.window);
    ASSERT_NE(frame, nullptr);
    // The client area is known once the window manager has put its frame around it.
    EXPECT_TRUE(gui::PumpUntil([frame] { return frame->GetSize().y > frame->GetClientSize().y; },
                               20000));
    // The window lays its controls out again as the manager's sizes arrive: wait until
    // they lie inside (a loaded machine may take a while), then look at each.
    gui::PumpUntil(
        [frame] {
          const wxRect inside(frame->GetClientSize());
          for (wxControl* c : Controls(frame))
            if (!inside.Contains(RectInFrame(c))) return false;
          return true;
        },
        10000);
    const wxRect client(frame->GetClientSize());
    const std::vector<wxControl*> controls = Controls(frame);
    EXPECT_FALSE(controls.empty());
    for (wxControl* c : controls) {
      const wxRect r = RectInFrame(c);
      EXPECT_TRUE(client.Contains(r))
          << "'" << c->GetLabel() << "' at " << r.x << "," << r.y << " " << r.width << "x"
          << r.height << " outside the client area " << client.width << "x" << client.height;
    }
    std::string picture = std::string("framed_") + d.name;
    std::replace(picture.begin(), picture.end(), ' ', '_');
    Picture(d.window, picture);
    frame->Close(false);
    gui::PumpFor(20);
  }
}

class Viewers : public ::testing::Test {
 protected:
  Home home_;
  StartedProgram program_;
};

// The user guide in the README viewer: its text as the file has it, and a picture.
TEST_F(Viewers, ReadmeViewerShowsTheUserGuide) {
  svViewReadme(SV_GUIDE_FILE);
  wxTextCtrl* text = TextArea(WINDOWREADME);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(LiveWindow(WINDOWREADME)->GetTitle(), "Sonivar README");
  std::ifstream in(SV_GUIDE_FILE, std::ios::binary);
  EXPECT_EQ(text->GetValue().utf8_string(), std::string(std::istreambuf_iterator<char>(in), {}));
  Picture(WINDOWREADME, "readme_viewer");
  LiveWindow(WINDOWREADME)->Close(false);
}

TEST_F(Viewers, LogViewerWithoutALogFile) {
  // The file is never created: the viewer must still open, with a message that quotes the path in
  // place of the text.
  const std::string path = home_.Path("gone.txt");
  svViewLog(path.c_str());
  ASSERT_NE(TextArea(WINDOWLOG), nullptr);
  EXPECT_EQ(LiveWindow(WINDOWLOG)->GetTitle(), "Sonivar LOG");
  EXPECT_EQ(TextArea(WINDOWLOG)->GetValue(), "NO ERRORS = no log file '" + path + "'");
  Press(WINDOWLOG, ID_CLOSEBUTTON);
  EXPECT_EQ(LiveWindow(WINDOWLOG), nullptr);
}

TEST_F(Viewers, CatalogShownWithItsLineEndsAndSearched) {
  const std::string path = home_.Path("list.txt");
  // Windows line ends, and a byte that is not UTF-8 (Latin-1 e acute).
  std::ofstream(path, std::ios::binary) << "first line\r\nCaf\xe9 song\r\nthe song\r\n";
  svViewCatalog(path.c_str());
  wxTextCtrl* text = TextArea(WINDOWCATALOG);
  ASSERT_NE(text, nullptr);
  // Each carriage return is shown as a space, and the lone byte E9 as the Latin-1 letter it stands
  // for, so each byte of the file gives one character.
  EXPECT_EQ(text->GetValue(), wxString::FromUTF8("first line \nCaf\xc3\xa9 song \nthe song \n"));
  auto* search = ControlOf<wxTextCtrl>(WINDOWCATALOG, ID_VIEWSEARCH);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->GetValue(), "https://sonivar.org");
  search->ChangeValue("SONG");
  auto result = [] { return ControlOf<wxStaticText>(WINDOWCATALOG, ID_VIEWRESULT)->GetLabel(); };
  Press(WINDOWCATALOG, ID_VIEWFIND);
  EXPECT_EQ(result(), "2 (L2)");
  long from = 0, to = 0;
  text->GetSelection(&from, &to);
  EXPECT_EQ(text->GetRange(from, to), "song");
  Press(WINDOWCATALOG, ID_VIEWFIND);
  EXPECT_EQ(result(), "2 (L3)");
  Press(WINDOWCATALOG, ID_VIEWFIND);
  EXPECT_EQ(result(), "At bottom.");
  Press(WINDOWCATALOG, ID_VIEWFIND);
  EXPECT_EQ(result(), "2 (L2)");
  Picture(WINDOWCATALOG, "catalog_viewer");
  LiveWindow(WINDOWCATALOG)->Close(false);
  // The next catalog viewer starts with the last text searched.
  svViewCatalog(path.c_str());
  EXPECT_EQ(ControlOf<wxTextCtrl>(WINDOWCATALOG, ID_VIEWSEARCH)->GetValue(), "SONG");
  LiveWindow(WINDOWCATALOG)->Close(false);
}

TEST_F(Viewers, EditAndSaveWritesTheFileBack) {
  const std::string path = home_.Path("notes.txt");
  // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
  // the viewer opens the file.
  std::ofstream(path, std::ios::binary) << "old\n";
  svViewCatalog(path.c_str());
  wxTextCtrl* text = TextArea(WINDOWCATALOG);
  ASSERT_NE(text, nullptr);
  EXPECT_FALSE(text->IsEditable());
  // One button does both jobs: the first press unlocks the text and turns the label to "Save", the
  // second writes the file and locks the text again.
  Press(WINDOWCATALOG, ID_VIEWEDIT);
  EXPECT_TRUE(text->IsEditable());
  EXPECT_EQ(ControlOf<wxButton>(WINDOWCATALOG, ID_VIEWEDIT)->GetLabel(), "Save");
  text->ChangeValue(wxString::FromUTF8("new \xc3\xa9\n"));
  Press(WINDOWCATALOG, ID_VIEWEDIT);
  EXPECT_FALSE(text->IsEditable());
  EXPECT_EQ(ControlOf<wxButton>(WINDOWCATALOG, ID_VIEWEDIT)->GetLabel(), "Edit");
  // Read in binary, so a carriage return or byte order mark added by the save would fail the
  // comparison. The file must be complete as soon as the press returns.
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new \xc3\xa9\n");
  LiveWindow(WINDOWCATALOG)->Close(false);
}

TEST_F(Viewers, SavingKeyBindingsWithADuplicateKeyWarnsAndReloads) {
  OnMenuEditKeyBindings();
  wxTextCtrl* text = TextArea(WINDOWKEYS);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(LiveWindow(WINDOWKEYS)->GetTitle(), "Sonivar Key Bindings");
  // The second command gets the first one's key.
  std::string bindings = text->GetValue().utf8_string();
  const std::size_t first = bindings.find('"');
  // The third quote in the text, which opens the second command's key. The inner find gives the
  // quote closing the first key: in "a" "b" the quotes stand at 0, 2, 4 and 6, and this yields 4.
  const std::size_t second = bindings.find('"', bindings.find('"', first + 1) + 1);
  ASSERT_NE(second, std::string::npos);
  bindings[second + 1] = bindings[first + 1];
  // The first press only unlocks the text; the one after the change saves it and brings on the
  // check for duplicates.
  Press(WINDOWKEYS, ID_VIEWEDIT);
  text->ChangeValue(wxString::FromUTF8(bindings));
  Press(WINDOWKEYS, ID_VIEWEDIT);
  bool warned = false;
  for (const DialogRequest& r : program_.dialogs().Requests())
    if (r.text.find("VerifyKeyBindings duplicate key") != std::string::npos) warned = true;
  EXPECT_TRUE(warned);
  // The bindings in use are the file's: the second command now has the first's key.
  EXPECT_EQ(g_keybindings[1].key, g_keybindings[0].key);
  Picture(WINDOWKEYS, "key_bindings_editor");
  LiveWindow(WINDOWKEYS)->Close(false);
}

TEST_F(Viewers, AboutShowsTheLinkedToolkit) {
  svViewAbout();
  svViewAbout();  // once only
  wxTextCtrl* text = TextArea(WINDOWABOUT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(LiveWindow(WINDOWABOUT)->GetTitle(), "About Sonivar");
  // The version comes from the toolkit's header macros, so a newer toolkit needs no change here.
  // EndsWith allows nothing after it, not even a line end.
  const wxString toolkit = wxString::Format(" wxWidgets-%d.%d.%d (as released)", wxMAJOR_VERSION,
                                            wxMINOR_VERSION, wxRELEASE_NUMBER);
  EXPECT_TRUE(text->GetValue().EndsWith(toolkit)) << text->GetValue();
  EXPECT_TRUE(text->GetValue().StartsWith(" Sonivar "));
  Picture(WINDOWABOUT, "about");
  Press(WINDOWABOUT, ID_CLOSEBUTTON);
  EXPECT_EQ(LiveWindow(WINDOWABOUT), nullptr);
}

}  // namespace
