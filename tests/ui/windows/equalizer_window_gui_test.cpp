// The Equalizer window on the real toolkit, in the started program: its controls as
// made, a slider move reaching the level text and the playing filter, the preset
// chooser and name field, the focus rules, showing and hiding it from the menu and the
// main window's check, its rectangle in both size sets, and pictures of it.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "dsp/eq_editing.h"
#include "dsp/equalizer.h"
#include "engine/eq_commands.h"
#include "engine/settings_commands.h"
#include "engine/transport_settings.h"
#include "screen/ids.h"
#include "settings/settings_files.h"
#include "settings/window_sizes.h"
#include "ui/controls/arrow_spin.h"
#include "ui/controls/check_button.h"
#include "ui/controls/focus_holder.h"
#include "ui/controls/image_slider.h"
#include "ui/controls/push_button.h"
#include "ui/windows/equalizer_window.h"

namespace {

using app_test::Home;
using app_test::StartedProgram;
using app_test::ChooseMenuItem;

EqualizerFrame* Eq() { return dynamic_cast<EqualizerFrame*>(LiveWindow(WINDOWEQ)); }

template <typename T = wxWindow>
T* Control(int id) {
  wxFrame* frame = LiveWindow(WINDOWEQ);
  return frame != nullptr ? dynamic_cast<T*>(wxWindow::FindWindowById(id, frame)) : nullptr;
}

wxString Text(int id) { return Control<wxStaticText>(id)->GetLabelText(); }
ImageSlider* Slider(int slot) { return Control<ImageSlider>(ID_EQSLIDERFIRST + slot); }

// The gain the filter gives a band at slider value v and preamp p (dB).
float Gain(int v, int preamp) {
  return static_cast<float>(std::pow(10.0, (v / 2.0 - 16.0 + preamp) * 0.05) *
                                static_cast<double>(0.19508755f) -
                            static_cast<double>(0.2f));
}

void Select(int index) {
  wxComboBox* chooser = Eq()->Chooser();
  chooser->SetSelection(index);
  wxCommandEvent event(wxEVT_COMBOBOX, ID_EQPRESET);
  event.SetEventObject(chooser);
  event.SetInt(index);
  chooser->GetEventHandler()->ProcessEvent(event);
}

bool Focused(wxWindow* w) {
  return gui::PumpUntil([w] { return wxWindow::FindFocus() == w; });
}

// The started program with factory settings and no list: the factory settings
// remember the Equalizer window as open.
class EqualizerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Eq(), nullptr);
    ASSERT_TRUE(gui::PumpUntil([] { return Eq()->IsShownOnScreen(); }));
  }
  Home home_;
  StartedProgram program_;
};

TEST_F(EqualizerWindow, EveryControlInItsPlace) {
  EXPECT_EQ(Eq()->GetTitle(), "Sonivar Equalizer");
  EXPECT_EQ(Eq()->GetPosition(), wxPoint(g_sets.eqx[0], g_sets.eqy[0]));
  EXPECT_EQ(Eq()->GetSize(), wxSize(762, 308));
  struct Place {
    int id;
    int x, y, w, h;
  };
  auto at = [](wxWindow* w, const Place& p) {
    ASSERT_NE(w, nullptr) << p.id;
    EXPECT_EQ(w->GetPosition(), wxPoint(p.x, p.y)) << p.id;
    if (p.w > 0) {
      EXPECT_EQ(w->GetSize(), wxSize(p.w, p.h)) << p.id;
    }
  };
  for (int k = 0; k < 9; ++k) at(Control<PushButton>(ID_EQLOWER + k), {ID_EQLOWER + k, 2 + 50 * k, 21, 50, 48});
  const Place checks[] = {{ID_EQWIN_ON, 456, 22, 11, 11},     {ID_EQWIN_31BANDS, 456, 40, 11, 11},
                          {ID_EQWIN_EXTRA, 456, 58, 11, 11},  {ID_EQZOOM, 532, 22, 11, 11},
                          {ID_EQLINK, 532, 40, 11, 11}};
  for (const Place& p : checks) at(Control<CheckButton>(p.id), p);
  at(Control<ArrowSpin>(ID_EQPREAMPSPIN), {ID_EQPREAMPSPIN, 588, 34, 16, 24});
  at(Control<wxComboBox>(ID_EQPRESET), {ID_EQPRESET, 646, 35, 88, 20});
  at(Control<wxTextCtrl>(ID_EQPRESETNAME), {ID_EQPRESETNAME, 650, 70, 72, 23});
  const std::pair<int, const char*> captions[] = {
      {ID_EQCAPTIONZOOM, "- Zoom/Offset +"}, {ID_EQCAPTIONMID, "Mid"},
      {ID_EQCAPTIONCOPY, "Copy"},            {ID_EQCAPTIONPASTE, "Paste"},
      {ID_EQCAPTIONRESET, "Reset"},          {ID_EQCAPTIONSHIFTLEFT, "ShiftLeft"},
      {ID_EQCAPTIONSHIFTRIGHT, "ShiftRigh"}, {ID_EQCAPTIONINVERT, " Invert"},
      {ID_EQCAPTIONPRESET, "Preset"},        {ID_EQCAPTIONNAME, "Preset Name"},
      {ID_EQCAPTIONPREAMP, "Offset dB"}};
  for (auto [id, caption] : captions) EXPECT_EQ(Text(id), caption) << id;
  for (int i = 0; i < kEqBandCount; ++i) {
    SCOPED_TRACE(i);
    const int x = 24 * i + 2, down = i % 2 == 1 ? 12 : 0;
    at(Control<wxStaticText>(ID_EQLABELFIRST + i), {ID_EQLABELFIRST + i, x, 95 + down, 0, 0});
    at(Slider(i), {ID_EQSLIDERFIRST + i, x, 122, 20, 102});
    at(Control<ArrowSpin>(ID_EQSPINFIRST + i), {ID_EQSPINFIRST + i, x + 4, 250, 16, 24});
    auto* level = Control<wxStaticText>(ID_EQLEVELFIRST + i);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetPosition().y, 225 + down);
    EXPECT_EQ(level->GetRect().GetLeft() + level->GetRect().GetRight(), 2 * x + 19);  // centred
    EXPECT_EQ(Slider(i)->GetMax(), 64);
  }
  EXPECT_EQ(Text(ID_EQLABELFIRST), "20Hz");
  EXPECT_EQ(Text(ID_EQLABELFIRST + 17), "1kHz");
  EXPECT_EQ(Text(ID_EQLABELFIRST + 30), "20");
  // The octave slots have the other thumb: its picture differs from the plain one.
  gui::Settle();
  const wxImage shot = gui::Capture(Eq()->Panel());
  auto rect = [](int slot) {
    wxRect r = Slider(slot)->ThumbRect();
    r.Offset(Slider(slot)->GetPosition());
    return r;
  };
  auto shows = [&](int slot, int like) {
    return gui::ShowsPicture(shot, rect(slot).x, rect(slot).y, shot.GetSubImage(rect(like)));
  };
  EXPECT_TRUE(shows(6, 7));
  EXPECT_TRUE(shows(29, 8));
  EXPECT_FALSE(shows(8, 7));
}

TEST_F(EqualizerWindow, ShowsTheCurrentPresetAndSwitchesAllSlidersWithTheChooser) {
  // Factory settings: "Rock" is current, with its preamp, on, 31 bands, EqExtra, Zoom, Link.
  EXPECT_EQ(Eq()->Chooser()->GetCount(), 16u);
  EXPECT_EQ(Eq()->Chooser()->GetSelection(), 0);
  EXPECT_EQ(Eq()->NameField()->GetValue(), "Rock");
  EXPECT_EQ(Text(ID_EQPREAMPTEXT), "4");
  for (int id : {ID_EQWIN_ON, ID_EQWIN_31BANDS, ID_EQWIN_EXTRA, ID_EQZOOM, ID_EQLINK})
    EXPECT_TRUE(Control<CheckButton>(id)->GetValue()) << id;
  EXPECT_EQ(Slider(0)->GetValue(), 48);  // +8 dB
  EXPECT_EQ(Text(ID_EQLEVELFIRST), "8.0");

  Select(1);  // "Up"
  EXPECT_EQ(g_sets.eqpreset, 1);
  for (int i = 0; i < kEqBandCount; ++i) {
    EXPECT_EQ(Slider(i)->GetValue(), 64 * i / 30) << i;
    EXPECT_EQ(Text(ID_EQLEVELFIRST + i), EqLevelText(64 * i / 30)) << i;
  }
  EXPECT_EQ(Eq()->NameField()->GetValue(), "Up");
  EXPECT_EQ(Text(ID_EQPREAMPTEXT), "0");
  EXPECT_EQ(wxWindow::FindFocus(), Eq()->Holder());

  // A chooser without a selection changes nothing.
  gui::LogWatch log;
  Select(wxNOT_FOUND);
  EXPECT_TRUE(log.Contains("OnPopupEqPreset preset -1 < 0"));
  EXPECT_EQ(g_sets.eqpreset, 1);
  EXPECT_EQ(Slider(30)->GetValue(), 64);
}

TEST_F(EqualizerWindow, NameFieldRenamesAndClicksElsewhereGiveTheKeysBack) {
  wxTextCtrl* name = Eq()->NameField();
  name->SetFocus();
  ASSERT_TRUE(Focused(name));
  // A click on a check while the name field has the focus toggles the check, and the
  // focus goes back to the holder.
  auto* zoom = Control<CheckButton>(ID_EQZOOM);
  ASSERT_TRUE(zoom->GetValue());
  gui::Click(zoom, 5, 5);
  EXPECT_FALSE(zoom->GetValue());
  EXPECT_EQ(g_sets.eqflags & kEqFlagZoom, 0);
  EXPECT_TRUE(Focused(Eq()->Holder()));

  // Typed into the field, characters stay there: no command runs, no matter its key.
  const int random = g_sets.random;
  EXPECT_TRUE(gui::TypeChar(name, 's', 's'));
  EXPECT_EQ(g_sets.random, random);
  EXPECT_FALSE(gui::TypeChar(Eq()->Holder(), 's', 's'));  // elsewhere in the window the key is a command
  EXPECT_NE(g_sets.random, random);
  SetRandom(random);

  // Enter stores the name, the chooser shows it, and the keys go to the commands again.
  name->SetFocus();
  ASSERT_TRUE(Focused(name));
  name->ChangeValue("Loud");
  wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_EQPRESETNAME);
  enter.SetEventObject(name);
  name->GetEventHandler()->ProcessEvent(enter);
  EXPECT_STREQ(g_sets.eqpresets[0].name, "Loud");
  EXPECT_EQ(Eq()->Chooser()->GetString(0), "Loud");
  EXPECT_EQ(Eq()->Chooser()->GetSelection(), 0);
  EXPECT_NE(wxWindow::FindFocus(), name);

  // Text left in the field names the preset left when another one is chosen.
  name->ChangeValue("");
  Select(1);
  EXPECT_STREQ(g_sets.eqpresets[0].name, "Preset1");
  EXPECT_EQ(Eq()->Chooser()->GetString(0), "Preset1");
  EXPECT_EQ(name->GetValue(), g_sets.eqpresets[1].name);
}

TEST_F(EqualizerWindow, ButtonsSpinsAndChecksReachTheirCommands) {
  auto click = [](int id) {
    auto* w = Control(id);
    gui::Click(w, 10, 10);
  };
  SetEqZoom(0);
  SetEqLink(0);
  const int before = g_sets.eqpresets[0].bands[0];
  click(ID_EQRAISE);  // offset step
  EXPECT_EQ(g_sets.eqpresets[0].bands[0], before + 1);
  EXPECT_EQ(Slider(0)->GetValue(), before + 1);
  EXPECT_FALSE(Control<PushButton>(ID_EQRAISE)->IsForcedDown());
  click(ID_EQMID);
  EXPECT_EQ(Slider(0)->GetValue(), 32);
  EXPECT_EQ(Text(ID_EQLEVELFIRST), "0.0");
  click(ID_EQRESET);
  EXPECT_EQ(Slider(0)->GetValue(), before);

  // Spins: the upper half raises, the lower half lowers.
  auto* spin = Control<ArrowSpin>(ID_EQSPINFIRST + 5);
  gui::Click(spin, 8, 3);
  EXPECT_EQ(Slider(5)->GetValue(), g_savedsets.eqpresets[0].bands[5] + 1);
  gui::Click(Control(ID_EQPREAMPSPIN), 8, 20);
  EXPECT_EQ(g_sets.eqpresets[0].preamp, 3);
  EXPECT_EQ(Text(ID_EQPREAMPTEXT), "3");

  // The equalizer switches here and in the main window are one.
  gui::Click(Control(ID_EQWIN_31BANDS), 5, 5);
  EXPECT_EQ(g_sets.eqflags & 4, 0);
  EXPECT_EQ(CheckBoxGetValue(WINDOWMAIN, ID_EQ31BANDS), 0);
  EXPECT_EQ(MenuIsChecked(MENU_SETTINGS, MENU_EQ31BANDS), 0);
  SetEq31Bands(1);
  EXPECT_TRUE(Control<CheckButton>(ID_EQWIN_31BANDS)->GetValue());
  gui::Click(Control(ID_EQWIN_ON), 5, 5);
  EXPECT_EQ(CheckBoxGetValue(WINDOWMAIN, ID_EQUALIZER), 0);
  gui::Click(Control(ID_EQWIN_EXTRA), 5, 5);
  EXPECT_EQ(MenuIsChecked(MENU_SETTINGS, MENU_EQEXTRA), 0);
  gui::Click(Control(ID_EQLINK), 5, 5);
  EXPECT_EQ(g_sets.eqflags & kEqFlagLink, kEqFlagLink);
}

TEST_F(EqualizerWindow, ShowEqualizerAndTheEqWindowCheckOpenAndCloseIt) {
  // The close box forgets the window.
  WindowClose(WINDOWEQ);
  EXPECT_TRUE(gui::PumpUntil([] { return g_windows[WINDOWEQ] == nullptr; }));
  EXPECT_EQ(g_sets.eqflags & 2, 0);
  EXPECT_EQ(MenuIsChecked(MENU_SHOW, MENU_SHOWEQ), 0);
  EXPECT_EQ(CheckBoxGetValue(WINDOWMAIN, ID_EQWINDOW), 0);

  ChooseMenuItem(MENU_SHOWEQ);
  ASSERT_NE(Eq(), nullptr);
  EXPECT_TRUE(gui::PumpUntil([] { return Eq()->IsShown(); }));
  EXPECT_EQ(g_sets.eqflags & 2, 2);
  EXPECT_EQ(CheckBoxGetValue(WINDOWMAIN, ID_EQWINDOW), 1);
  EXPECT_EQ(Eq()->NameField()->GetValue(), "Rock");
  ChooseMenuItem(MENU_SHOWEQ);
  EXPECT_TRUE(gui::PumpUntil([] { return g_windows[WINDOWEQ] == nullptr; }));
  EXPECT_EQ(CheckBoxGetValue(WINDOWMAIN, ID_EQWINDOW), 0);

  auto* check = dynamic_cast<CheckButton*>(
      wxWindow::FindWindowById(ID_EQWINDOW, LiveWindow(WINDOWMAIN)));
  ASSERT_NE(check, nullptr);
  gui::Click(check, 5, 5);
  ASSERT_NE(Eq(), nullptr);
  EXPECT_EQ(MenuIsChecked(MENU_SHOW, MENU_SHOWEQ), 1);
  gui::Click(check, 5, 5);
  EXPECT_TRUE(gui::PumpUntil([] { return g_windows[WINDOWEQ] == nullptr; }));
  EXPECT_EQ(MenuIsChecked(MENU_SHOW, MENU_SHOWEQ), 0);
  EXPECT_EQ(g_sets.eqflags & 2, 0);
}

TEST_F(EqualizerWindow, KeepsItsRectangleInEachSizeSetAndFollowsTheMainWindow) {
  WindowMove(WINDOWEQ, 30, 420);
  WindowSetSize(WINDOWEQ, 770, 300);
  EXPECT_TRUE(gui::PumpUntil([] { return g_sets.eqx[0] == 30 && g_sets.eqh[0] == 300; }));
  EXPECT_EQ(g_sets.eqy[0], 420);
  EXPECT_EQ(g_sets.eqw[0], 770);

  g_sets.eqx[1] = 60, g_sets.eqy[1] = 440, g_sets.eqw[1] = 762, g_sets.eqh[1] = 308;
  OnMenuAltSizes(1);
  EXPECT_TRUE(gui::PumpUntil([] { return Eq()->GetPosition() == wxPoint(60, 440); }));
  EXPECT_EQ(Eq()->GetSize(), wxSize(762, 308));
  EXPECT_EQ(g_sets.eqx[0], 30);  // set 0 keeps its own
  OnMenuAltSizes(0);
  EXPECT_TRUE(gui::PumpUntil([] { return Eq()->GetPosition() == wxPoint(30, 420); }));
  EXPECT_EQ(g_sets.eqx[1], 60);

  // The main window moved by the user by 10, 5: the window goes along.
  MainWindowMoved(g_sets.mainx[0] + 10, g_sets.mainy[0] + 5, g_sets.mainw[0], g_sets.mainh[0]);
  EXPECT_TRUE(gui::PumpUntil([] { return Eq()->GetPosition() == wxPoint(40, 425); }));
  EXPECT_EQ(g_sets.eqx[0], 40);
  EXPECT_EQ(g_sets.eqy[0], 425);
}

// A list of one long song: the window while it plays, in 31- and 10-band form, written
// as pictures for people to look at.
TEST(EqualizerWindowPlaying, ASliderMoveReachesTheLevelTextAndThePlayingFilter) {
  Home home;
  const std::string song = home.Path("song.wav");
  app_test::WriteWav(song, 20 * app_test::kRate, 1);
  StartedProgram program({song});
  ASSERT_NE(Eq(), nullptr);
  ASSERT_TRUE(gui::PumpUntil([] { return g_playing.load() != 0 && g_state.position.load() > 300; }));
  ASSERT_TRUE(gui::PumpUntil([] { return !EqStagedPendingForTest(); }));

  // A press on the groove near the top of slot 13's slider (not an octave slot: Link
  // leaves its neighbours alone) takes the thumb there.
  ImageSlider* slider = Slider(13);
  const int before = slider->GetValue();
  gui::SendMouse(slider, wxEVT_LEFT_DOWN, 10, slider->ThumbRect().height / 2 + 4);
  gui::SendMouse(slider, wxEVT_LEFT_UP, 10, slider->ThumbRect().height / 2 + 4);
  const int value = slider->GetValue();
  EXPECT_GT(value, before + 10);
  EXPECT_EQ(g_sets.eqpresets[0].bands[13], value);
  EXPECT_EQ(Text(ID_EQLEVELFIRST + 13), EqLevelText(value));
  EXPECT_EQ(g_sets.eqpresets[0].bands[12], g_savedsets.eqpresets[0].bands[12]);
  // 31 bands at 44100 Hz: filter 13 takes slot 13; the playing stage takes it.
  EXPECT_FLOAT_EQ(EqStagedGainForTest(13), Gain(value, g_sets.eqpresets[0].preamp));
  EXPECT_TRUE(gui::PumpUntil([] { return !EqStagedPendingForTest(); }));

  gui::Settle();
  const std::string shot31 = gui::SavePng(gui::Capture(Eq()), "equalizer_31_bands.png");
  EXPECT_FALSE(shot31.empty());
  std::printf("equalizer picture: %s\n", shot31.c_str());
  SetEq31Bands(0);
  Select(1);  // "Up", in 10-band form
  gui::Settle();
  const std::string shot10 = gui::SavePng(gui::Capture(Eq()), "equalizer_10_bands.png");
  EXPECT_FALSE(shot10.empty());
  std::printf("equalizer picture: %s\n", shot10.c_str());
  // 10 bands: filter 3 (250 Hz) takes slot 11.
  EXPECT_FLOAT_EQ(EqStagedGainForTest(3), Gain(64 * 11 / 30, 0));
}

// A curve shaped band by band and a name, kept with "Save Settings", are there again
// after a restart (without a list the settings go to the default settings file).
TEST(EqualizerWindowRestart, ASavedPresetIsFoundAgain) {
  Home home;
  {
    StartedProgram program;
    ASSERT_NE(Eq(), nullptr);
    Select(4);
    SetEqLink(0);
    for (int i = 0; i < kEqBandCount; ++i) SetEqBand(i, i * 2, 1);
    Eq()->NameField()->ChangeValue("Ramp");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_EQPRESETNAME);
    enter.SetEventObject(Eq()->NameField());
    Eq()->NameField()->GetEventHandler()->ProcessEvent(enter);
    program.dialogs().Answer(SV_YES);  // "Really save current settings as Default settings ?"
    ChooseMenuItem(MENU_SAVESETTINGS);
  }
  StartedProgram again;
  ASSERT_NE(Eq(), nullptr);
  EXPECT_EQ(Eq()->Chooser()->GetSelection(), 4);
  EXPECT_EQ(Eq()->Chooser()->GetString(4), "Ramp");
  EXPECT_EQ(Eq()->NameField()->GetValue(), "Ramp");
  for (int i = 0; i < kEqBandCount; ++i) EXPECT_EQ(Slider(i)->GetValue(), i * 2) << i;
}


}  // namespace
