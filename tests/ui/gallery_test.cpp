// Pictures for people to look at: a panel laid out like the main window's with every
// kind of control in both of its states, and every symbol button up and down. The
// tests write them as PNG files into the build folder (controls.png, buttons.png).
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "resources/pictures.h"
#include "support/gui_harness.h"
#include "ui/controls/arrow_spin.h"
#include "ui/controls/button_faces.h"
#include "ui/controls/check_button.h"
#include "ui/controls/image_slider.h"
#include "ui/controls/push_button.h"

namespace {

struct CheckSpec {
  int id;
  const char* label;
  int x, y, w;
  bool alert;
  bool on;
  bool enabled;
};

TEST(Gallery, EveryControlInBothStates) {
  gui::TestWindow window(WINDOWMAIN, wxSize(430, 292));
  wxPanel* p = window.panel();
  window.frame()->SetClientSize(430, 292);

  // Six push buttons with their labels: up, painted down, and disabled.
  ButtonBackgrounds backgrounds = LoadButtonBackgrounds();
  const Symbol* symbols[] = {&SYM_QUIT, &SYM_PREV, &SYM_PLAY, &SYM_PAUSE, &SYM_STOP, &SYM_NEXT};
  const char* names[] = {"Quit", "Prev", "Play", "Pause", "Stop", "Next"};
  for (int i = 0; i < 6; ++i) {
    new wxStaticText(p, 6190 + i, names[i], wxPoint(2 + 50 * i + 14, 50));
    PushButton* b = MakeSymbolButton(p, 6055 + i, wxPoint(2 + 50 * i, 2), backgrounds, *symbols[i]);
    if (i == 2) b->PaintDown();  // Play in progress
    if (i == 3) b->Enable(false);
  }
  new CheckButton(p, 6011, "", wxPoint(3, 50), wxSize(14, 12), false);

  // Position slider, times and the mark spins (one disabled).
  new ImageSlider(p, 6150, 350, 0, 1000, wxPoint(6, 64), wxSize(300, 20), wxSL_HORIZONTAL);
  new wxStaticText(p, 6186, "00:01:23.4", wxPoint(8, 87));
  new ArrowSpin(p, 6103, wxPoint(102, 88));
  new wxStaticText(p, 6187, "--:--:--.-", wxPoint(120, 87));
  (new ArrowSpin(p, 6104, wxPoint(204, 88)))->Enable(false);
  new wxStaticText(p, 6188, "00:03:00.0", wxPoint(222, 87));

  const CheckSpec checks[] = {
      {6035, "Repeat", 8, 101, 80, true, true, true},
      {6018, "Begin", 120, 101, 80, true, false, true},
      {6019, "End", 222, 101, 80, true, true, true},
      {6037, "Balance", 8, 134, 80, false, true, true},
      {6027, "Limit", 95, 134, 54, false, true, true},
      {6016, "EqWindow", 146, 118, 80, false, true, true},
      {6025, "Equalizer", 146, 135, 80, false, false, true},
      {6033, "Eq31Bands", 146, 152, 80, false, true, true},
      {6028, "EqExtra", 146, 169, 80, false, true, false},
      {6030, "Effects", 146, 186, 80, true, true, true},
      {6020, "L", 131, 213, 14, true, false, true},
      {6022, "R", 151, 213, 14, true, true, true},
      {6036, "rev", 175, 213, 14, true, false, true},
      {6017, "ListWindow", 222, 118, 100, false, true, true},
      {6012, "Random", 222, 135, 100, false, false, true},
      {6013, "ReptPlayed", 222, 152, 100, false, true, true},
      {6014, "LoopLoaded", 222, 169, 100, true, true, true},
      {6015, "LoopList", 222, 186, 100, false, true, true},
      {6032, "InvertRight", 222, 203, 100, true, false, true},
      {6024, "SinglePlay", 222, 220, 100, true, true, true},
      {6023, "HiPriority", 222, 237, 100, false, false, true},
      {6021, "Spindown", 222, 254, 100, false, false, false},
      {6031, "TitleInfo", 222, 271, 100, false, true, true},
  };
  for (const CheckSpec& c : checks) {
    auto* b = new CheckButton(p, c.id, c.label, wxPoint(c.x, c.y), wxSize(c.w, 12), c.alert);
    b->SetValue(c.on);
    b->Enable(c.enabled);
  }

  // Levels: two volume sliders (one disabled), the mix slider with the alternative
  // thumb, the limiter slider; their texts and spins.
  new wxStaticText(p, 6196, "Volume dB", wxPoint(8, 118));
  new ImageSlider(p, 6146, 700, 0, 1000, wxPoint(4, 145), wxSize(20, 102), wxSL_VERTICAL);
  (new ImageSlider(p, 6147, 300, 0, 1000, wxPoint(35, 145), wxSize(20, 102), wxSL_VERTICAL))
      ->Enable(false);
  new wxStaticText(p, 6204, "70", wxPoint(2, 248));
  new wxStaticText(p, 6205, "30", wxPoint(33, 248));
  new ArrowSpin(p, 6109, wxPoint(6, 261));
  (new ArrowSpin(p, 6108, wxPoint(37, 261)))->Enable(false);
  new wxStaticText(p, 6198, "Sep", wxPoint(67, 118));
  new wxStaticText(p, 6200, "s", wxPoint(60, 145));
  new ImageSlider(p, 6148, 50, 0, 100, wxPoint(67, 145), wxSize(20, 102),
                  wxSL_VERTICAL | ImageSlider::kAltThumb);
  new wxStaticText(p, 6199, "m", wxPoint(60, 233));
  new wxStaticText(p, 6206, "50", wxPoint(71, 248));
  new ArrowSpin(p, 6107, wxPoint(69, 261));
  new wxStaticText(p, 6197, "Preamp", wxPoint(95, 118));
  new ImageSlider(p, 6149, 40, 0, 64, wxPoint(97, 145), wxSize(20, 102), wxSL_VERTICAL);
  new wxStaticText(p, 6207, "+04.0", wxPoint(97, 248));
  new ArrowSpin(p, 6106, wxPoint(99, 261));

  // Output and buffer choosers (one disabled).
  new wxStaticText(p, 6202, "Output Stereo", wxPoint(131, 199));
  wxString outputs[] = {"Sound", "ogg file", "flac file", "wav file", "aif file"};
  auto* output = new wxComboBox(p, 6085, "", wxPoint(127, 227), wxSize(85, 20), 5, outputs,
                                wxCB_READONLY);
  output->SetSelection(0);
  new wxStaticText(p, 6203, "Buffer 2047 Mb", wxPoint(127, 248));
  new ArrowSpin(p, 6105, wxPoint(127, 261));
  wxString modes[] = {"Mem", "Vdisk", "Direct"};
  auto* mode = new wxComboBox(p, 6086, "", wxPoint(143, 262), wxSize(69, 20), 3, modes,
                              wxCB_READONLY);
  mode->SetSelection(1);
  mode->Enable(false);

  // An edit text and a list, as the other windows use them.
  new wxTextCtrl(p, 6227, "Preset 1", wxPoint(330, 2), wxSize(96, 24));
  auto* list = new wxListCtrl(p, 6084, wxPoint(330, 30), wxSize(96, 80),
                              wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_SORT_HEADER | wxLC_HRULES);
  list->InsertColumn(0, "Songs", wxLIST_FORMAT_LEFT, 92);
  for (const char* row : {"one.mp3", "two.flac", "three.ogg"}) list->InsertItem(list->GetItemCount(), row);
  list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);

  window.Show();
  wxImage shot = gui::Capture(p);
  std::string path = gui::SavePng(shot, "controls.png");
  EXPECT_FALSE(path.empty());
  std::printf("controls picture: %s\n", path.c_str());

  // Spot checks of the picture: the Repeat square is red, Begin blue, Balance green.
  EXPECT_EQ(gui::Pixel(shot, 8 + 5, 101 + 5), wxColour(255, 0, 0));
  EXPECT_EQ(gui::Pixel(shot, 120 + 5, 101 + 5), wxColour(70, 104, 238));
  EXPECT_EQ(gui::Pixel(shot, 8 + 5, 134 + 5), wxColour(117, 213, 112));
  // In the panel font every text stays clear of every other text and control. A text
  // takes the room its letters take (the label's own size is the toolkit's guess),
  // less the blank pixel its last letter's advance ends with.
  struct Place {
    wxString name;
    wxRect rect;
  };
  std::vector<Place> places;
  wxClientDC dc(p);
  for (wxWindow* child : p->GetChildren()) {
    if (!child->IsShown()) continue;
    if (auto* text = dynamic_cast<wxStaticText*>(child)) {
      if (text->GetLabelText().empty()) continue;
      dc.SetFont(text->GetFont());
      wxSize extent = dc.GetTextExtent(text->GetLabelText());
      places.push_back({text->GetLabelText(),
                        wxRect(text->GetPosition(), wxSize(extent.x - 1, extent.y))});
    } else {
      places.push_back({child->GetName() + wxString::Format(" %d", child->GetId()), child->GetRect()});
    }
  }
  for (std::size_t i = 0; i < places.size(); ++i) {
    EXPECT_LE(places[i].rect.GetRight(), p->GetClientSize().x) << places[i].name.utf8_string();
    for (std::size_t j = i + 1; j < places.size(); ++j)
      EXPECT_FALSE(places[i].rect.Intersects(places[j].rect))
          << places[i].name.utf8_string() << " overlaps " << places[j].name.utf8_string();
  }
}

TEST(Gallery, EverySymbolButtonUpAndDown) {
  gui::TestWindow window(WINDOWMAIN, wxSize(504, 204));
  window.frame()->SetClientSize(504, 204);
  ButtonBackgrounds backgrounds = LoadButtonBackgrounds();
  const Symbol* rows[2][10] = {
      {&SYM_QUIT, &SYM_PREV, &SYM_PLAY, &SYM_PAUSE, &SYM_STOP, &SYM_NEXT, &LIST_PLAYERINFO,
       &LIST_SONGLIST, &LIST_LOADED, &LIST_SONGINFO},
      {&EQ_LOWER, &EQ_RAISE, &EQ_FLATTEN, &EQ_COPY, &EQ_PASTE, &EQ_RESET, &EQ_SHIFTLEFT,
       &EQ_SHIFTRIGHT, &EQ_MIRROR, nullptr},
  };
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 10; ++i) {
      if (rows[row][i] == nullptr) continue;
      wxPoint at(2 + 50 * i, 2 + 100 * row);
      MakeSymbolButton(window.panel(), wxID_ANY, at, backgrounds, *rows[row][i]);
      MakeSymbolButton(window.panel(), wxID_ANY, at + wxPoint(0, 50), backgrounds, *rows[row][i])
          ->PaintDown();
    }
  window.Show();
  std::string path = gui::SavePng(gui::Capture(window.panel()), "buttons.png");
  EXPECT_FALSE(path.empty());
  std::printf("buttons picture: %s\n", path.c_str());
}

}  // namespace
