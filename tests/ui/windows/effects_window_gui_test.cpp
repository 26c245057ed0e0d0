// The Effects window on the real toolkit, in the started program: its controls as made
// and filled from the settings, sliders, spins and checks changing the settings and
// the value texts, the keys moving the window's controls, showing and hiding it from
// the menus, the main window's check and the keys, its rectangle, and its picture.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <string>

#include "app/app_fixture.h"
#include "dsp/effects.h"
#include "engine/effects_settings.h"
#include "engine/key_commands.h"
#include "engine/settings_commands.h"
#include "screen/ids.h"
#include "settings/window_sizes.h"
#include "ui/controls/arrow_spin.h"
#include "ui/controls/check_button.h"
#include "ui/controls/focus_holder.h"
#include "ui/controls/image_slider.h"
#include "ui/windows/effects_window.h"

namespace {

using app_test::Home;
using app_test::StartedProgram;
using app_test::ChooseMenuItem;

EffectsFrame* Fx() { return dynamic_cast<EffectsFrame*>(LiveWindow(WINDOWFX)); }

template <typename T = wxWindow>
T* Control(int id, int window = WINDOWFX) {
  wxFrame* frame = LiveWindow(window);
  return frame != nullptr ? dynamic_cast<T*>(wxWindow::FindWindowById(id, frame)) : nullptr;
}

wxString Text(int id) { return Control<wxStaticText>(id)->GetLabelText(); }
ImageSlider* Slider(int column) { return Control<ImageSlider>(ID_FXSLIDERFIRST + column); }
bool Checked(int id, int window = WINDOWFX) { return Control<CheckButton>(id, window)->GetValue(); }

bool Closed() {
  return gui::PumpUntil([] { return g_windows[WINDOWFX] == nullptr; });
}

// The started program with factory settings and no list, the Effects window opened
// from Show > Effects.
class EffectsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Fx(), nullptr);  // the factory settings keep it closed
    ChooseMenuItem(MENU_SHOWEFFECTS);
    ASSERT_NE(Fx(), nullptr);
    ASSERT_TRUE(gui::PumpUntil([] { return Fx()->IsShownOnScreen(); }));
    g_fxchanged = 0;
  }
  Home home_;
  StartedProgram program_;
};

TEST_F(EffectsWindow, EveryControlInItsPlaceFilledFromTheSettings) {
  EXPECT_EQ(Fx()->GetTitle(), "Sonivar Effects");
  EXPECT_EQ(Fx()->GetPosition(), wxPoint(g_sets.effx[0], g_sets.effy[0]));
  EXPECT_EQ(g_sets.effectswindow, 1);
  EXPECT_EQ(MenuIsChecked(MENU_SHOW, MENU_SHOWEFFECTS), 1);
  auto at = [](wxWindow* w, int x, int y, int width, int height) {
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetPosition(), wxPoint(x, y)) << w->GetId();
    if (width > 0) {
      EXPECT_EQ(w->GetSize(), wxSize(width, height)) << w->GetId();
    }
  };
  const int columns[] = {32, 92, 152, 212};
  for (int c = 0; c < kEffectColumnCount; ++c) {
    SCOPED_TRACE(c);
    at(Slider(c), columns[c] + 2, 45, 20, 102);
    at(Control<wxStaticText>(ID_FXTEXTFIRST + c), columns[c] + 2, 148, 0, 0);
    at(Control<ArrowSpin>(ID_FXSPINFIRST + c), columns[c] + 4, 161, 16, 24);
    EXPECT_EQ(Slider(c)->GetMax(), c == kColumnSemitones ? 48 : 100);
  }
  struct Check {
    int id;
    int x, y;
    bool alert, on;
    const char* label;
  } checks[] = {
      {ID_FXON, 36, 191, true, false, "Effects"},  {ID_FXPITCH, 96, 191, false, true, "Pitch"},
      {ID_FXTEMPO, 156, 191, false, true, "Tempo"}, {ID_FXSPEED, 216, 191, false, true, "Speed"},
      {ID_FXNOAA, 36, 221, true, false, "No AA Filter"},
      {ID_FXLOWQUAL, 156, 221, true, false, "Low Qual Tempo"},
  };
  for (const Check& c : checks) {
    auto* check = Control<CheckButton>(c.id);
    at(check, c.x, c.y, 11, 11);
    EXPECT_EQ(check->IsAlert(), c.alert) << c.label;
    EXPECT_EQ(check->GetValue(), c.on) << c.label;
    EXPECT_EQ(check->GetDescriptor(), c.label);
  }
  // Factory values: no change at all.
  EXPECT_EQ(Text(ID_FXTEXTFIRST + kColumnSemitones), "0");
  EXPECT_EQ(Text(ID_FXTEXTFIRST + kColumnFine), "0.00");
  EXPECT_EQ(Text(ID_FXTEXTFIRST + kColumnTempo), "1.00");
  EXPECT_EQ(Text(ID_FXTEXTFIRST + kColumnSpeed), "1.00");
  EXPECT_EQ(Slider(kColumnSemitones)->GetValue(), 24);
  EXPECT_EQ(Slider(kColumnFine)->GetValue(), 50);
  EXPECT_EQ(Slider(kColumnTempo)->GetValue(), 26);
  // The key hints of the factory keys, 6291 to 6305.
  const char* hints = "FR63547T980ZIUO";
  for (int id = kFxHintFirst; id <= kFxHintLast; ++id)
    EXPECT_EQ(Text(id), wxString::Format("'%c'", hints[id - kFxHintFirst])) << id;
  EXPECT_EQ(wxWindow::FindFocus(), Fx()->Holder());
}

TEST_F(EffectsWindow, SlidersSpinsAndChecksChangeTheSettingsAndTheTexts) {
  // Spins: the upper half raises, the lower half lowers, within the range.
  gui::Click(Control(ID_FXSPINFIRST + kColumnTempo), 8, 3);
  EXPECT_EQ(g_sets.tempo, 27);
  EXPECT_EQ(Text(ID_FXTEXTFIRST + kColumnTempo), "1.02");
  EXPECT_EQ(Slider(kColumnTempo)->GetValue(), 27);
  EXPECT_EQ(g_fxchanged.load(), 0);  // effects off: nothing to apply
  g_sets.speed = 0;
  gui::Click(Control(ID_FXSPINFIRST + kColumnSpeed), 8, 20);
  EXPECT_EQ(g_sets.speed, 0);
  EXPECT_EQ(Text(ID_FXTEXTFIRST + kColumnSpeed), "0.48");

  // A press near the top of the semitones slider takes the thumb there.
  ImageSlider* semis = Slider(kColumnSemitones);
  gui::SendMouse(semis, wxEVT_LEFT_DOWN, 10, semis->ThumbRect().height / 2 + 2);
  gui::SendMouse(semis, wxEVT_LEFT_UP, 10, semis->ThumbRect().height / 2 + 2);
  EXPECT_GT(g_sets.pitchsemitones, 40);
  EXPECT_EQ(semis->GetValue(), g_sets.pitchsemitones);
  EXPECT_EQ(Text(ID_FXTEXTFIRST + kColumnSemitones),
            wxString::Format("%d", g_sets.pitchsemitones - 24));

  // Ticking "Pitch" off while "Effects" is off raises nothing; "Effects" on does, and
  // the main window's check and the menu follow.
  gui::Click(Control(ID_FXPITCH), 5, 5);
  EXPECT_EQ(g_sets.effectflags & kFxPitch, 0);
  EXPECT_EQ(g_fxchanged.load(), 0);
  gui::Click(Control(ID_FXON), 5, 5);
  EXPECT_EQ(g_sets.effectflags & kFxOn, kFxOn);
  EXPECT_EQ(g_fxchanged.load(), 1);
  EXPECT_TRUE(Checked(ID_EFFECTS, WINDOWMAIN));
  EXPECT_EQ(MenuIsChecked(MENU_SETTINGS, MENU_EFFECTS), 1);
  gui::Click(Control(ID_FXLOWQUAL), 5, 5);
  gui::Click(Control(ID_FXNOAA), 5, 5);
  EXPECT_EQ(g_sets.effectflags & (kFxLowQualTempo | kFxNoAaFilter), kFxLowQualTempo | kFxNoAaFilter);

  // A double click on the tempo slider after moving it takes the saved tempo back and,
  // with effects and tempo on, raises the change flag.
  g_fxchanged = 0;
  ImageSlider* tempo = Slider(kColumnTempo);
  gui::SendMouse(tempo, wxEVT_LEFT_DCLICK, 10, 50);
  EXPECT_EQ(g_sets.tempo, g_savedsets.tempo);
  EXPECT_EQ(tempo->GetValue(), g_savedsets.tempo);
  EXPECT_EQ(Text(ID_FXTEXTFIRST + kColumnTempo), "1.00");
  EXPECT_EQ(g_fxchanged.load(), 1);
}

TEST_F(EffectsWindow, KeysMoveTheWindowsControls) {
  // Typed in the window, the keys run their commands.
  EXPECT_FALSE(gui::TypeChar(Fx()->Holder(), '5', '5'));  // fine pitch up
  EXPECT_EQ(g_sets.pitchfine, 51);
  EXPECT_EQ(Slider(kColumnFine)->GetValue(), 51);
  EXPECT_EQ(Text(ID_FXTEXTFIRST + kColumnFine), "0.02");
  EXPECT_EQ(LiveWindow(WINDOWMAIN)->GetTitle(), "key : Pitch up");
  KeyDispatch('Z');  // speed effect off
  EXPECT_FALSE(Checked(ID_FXSPEED));
  KeyDispatch('9');
  KeyDispatch('9');
  EXPECT_EQ(Text(ID_FXTEXTFIRST + kColumnTempo), "1.04");
  KeyDispatch('0');  // tempo reset
  EXPECT_EQ(Slider(kColumnTempo)->GetValue(), 26);
  EXPECT_EQ(LiveWindow(WINDOWMAIN)->GetTitle(), "key : Tempo effect reset");
  // The key of the window's command closes it and opens it again.
  KeyDispatch('f');
  EXPECT_TRUE(Closed());
  EXPECT_EQ(g_sets.effectswindow, 0);
  KeyDispatch('f');
  ASSERT_NE(Fx(), nullptr);
  EXPECT_EQ(Text(ID_FXTEXTFIRST + kColumnFine), "0.02");  // filled again
}

TEST_F(EffectsWindow, MenusAndTheMainWindowsCheckOpenAndCloseIt) {
  // The close box forgets the window.
  WindowClose(WINDOWFX);
  EXPECT_TRUE(Closed());
  EXPECT_EQ(g_sets.effectswindow, 0);
  EXPECT_EQ(MenuIsChecked(MENU_SHOW, MENU_SHOWEFFECTS), 0);

  // Settings > Effects switched on brings it up.
  ChooseMenuItem(MENU_EFFECTS);
  EXPECT_EQ(g_sets.effectflags & kFxOn, kFxOn);
  ASSERT_NE(Fx(), nullptr);
  EXPECT_TRUE(Checked(ID_FXON));
  ChooseMenuItem(MENU_SHOWEFFECTS);
  EXPECT_TRUE(Closed());

  // So does the main window's "Effects" check; switched off, the window stays.
  auto* check = Control<CheckButton>(ID_EFFECTS, WINDOWMAIN);
  ASSERT_NE(check, nullptr);
  gui::Click(check, 5, 5);  // off
  EXPECT_EQ(g_sets.effectflags & kFxOn, 0);
  EXPECT_EQ(Fx(), nullptr);
  gui::Click(check, 5, 5);  // on
  ASSERT_NE(Fx(), nullptr);
  EXPECT_EQ(MenuIsChecked(MENU_SHOW, MENU_SHOWEFFECTS), 1);
  gui::Click(check, 5, 5);  // off
  EXPECT_NE(Fx(), nullptr);
  EXPECT_FALSE(Checked(ID_FXON));
}

TEST_F(EffectsWindow, KeepsItsRectangleAndFollowsTheMainWindow) {
  WindowMove(WINDOWFX, 330, 420);
  EXPECT_TRUE(gui::PumpUntil([] { return g_sets.effx[0] == 330 && g_sets.effy[0] == 420; }));
  g_sets.effx[1] = 360, g_sets.effy[1] = 440;
  OnMenuAltSizes(1);
  EXPECT_TRUE(gui::PumpUntil([] { return Fx()->GetPosition() == wxPoint(360, 440); }));
  OnMenuAltSizes(0);
  EXPECT_TRUE(gui::PumpUntil([] { return Fx()->GetPosition() == wxPoint(330, 420); }));
  // The main window moved by the user by 10, 5: the window goes along.
  MainWindowMoved(g_sets.mainx[0] + 10, g_sets.mainy[0] + 5, g_sets.mainw[0], g_sets.mainh[0]);
  EXPECT_TRUE(gui::PumpUntil([] { return Fx()->GetPosition() == wxPoint(340, 425); }));
  EXPECT_EQ(g_sets.effx[0], 340);
}

TEST_F(EffectsWindow, PictureForPeopleToLookAt) {
  SwitchEffects(1);
  SetEffectValue(kColumnTempo, 51);
  SetEffectValue(kColumnSemitones, 27);
  gui::Settle();
  const std::string shot = gui::SavePng(gui::Capture(Fx()), "effects_window.png");
  EXPECT_FALSE(shot.empty());
  std::printf("effects window picture: %s\n", shot.c_str());
}

}  // namespace
