// The custom controls on the real toolkit: what they draw, the events they send and
// the mouse rules, and the pictures they are made from.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>

#include "resources/pictures.h"
#include "screen/widget_access.h"
#include "support/gui_harness.h"
#include "ui/controls/arrow_spin.h"
#include "ui/controls/button_faces.h"
#include "ui/controls/check_button.h"
#include "ui/controls/colours.h"
#include "ui/controls/focus_holder.h"
#include "ui/controls/image_ops.h"
#include "ui/controls/image_slider.h"
#include "ui/controls/push_button.h"

namespace {

using gui::Capture;
using gui::Pixel;
using gui::SendMouse;

// The push button is made with this id and the WINDOWMAIN calls look it up by the same id, so both
// uses have to share one constant.
constexpr int kId = 6056;

// Records the command events of one type that reach a window, with their integers
// and senders. The window must outlive the record.
class EventLog {
 public:
  // The handler is bound to this object's address, so a log has to stay where it was built; a copy
  // or a move would leave the window calling the old place.
  EventLog(wxWindow* window, const wxEventTypeTag<wxCommandEvent>& type)
      : window_(window), type_(type) {
    window_->Bind(type_, &EventLog::On, this);
  }
  // Unbind finds the handler by the same type, method and object that were given to Bind, which is
  // why the type is kept in a member.
  ~EventLog() { window_->Unbind(type_, &EventLog::On, this); }
  std::size_t count() const { return ints.size(); }
  void clear() {
    ints.clear();
    objects.clear();
  }

  // Entries at the same index in the two lists belong to one event. The senders are bare pointers,
  // good for comparing while the control lives.
  std::vector<int> ints;
  std::vector<wxObject*> objects;

 private:
  // The event is not skipped, so it ends here and does not travel on to the window's parent.
  void On(wxCommandEvent& e) {
    ints.push_back(e.GetInt());
    objects.push_back(e.GetEventObject());
  }
  wxWindow* window_;
  wxEventTypeTag<wxCommandEvent> type_;
};

TEST(Pictures, EveryPictureHasItsSize) {
  // With an empty table the loop would check nothing and the test would still pass.
  ASSERT_GT(kPictureCount, 0);
  for (int i = 0; i < kPictureCount; ++i) {
    const PictureInfo& p = kAllPictures[i];
    wxImage image(p.xpm);
    // Stops at the first picture that cannot be read, since the sizes of a bad image say nothing.
    ASSERT_TRUE(image.IsOk()) << p.name;
    EXPECT_EQ(image.GetWidth(), p.width) << p.name;
    EXPECT_EQ(image.GetHeight(), p.height) << p.name;
  }
}

TEST(Pictures, SymbolsAndMasksMatchInSize) {
  // The list is kept by hand: a new symbol gets these checks once it is added here.
  const Symbol* symbols[] = {&SYM_QUIT,       &SYM_PREV,      &SYM_PLAY,      &SYM_PAUSE,
                             &SYM_STOP,       &SYM_NEXT,      &LIST_PLAYERINFO, &LIST_SONGLIST,
                             &LIST_LOADED,    &LIST_SONGINFO, &EQ_LOWER,      &EQ_RAISE,
                             &EQ_FLATTEN,     &EQ_COPY,       &EQ_PASTE,      &EQ_RESET,
                             &EQ_SHIFTLEFT,   &EQ_SHIFTRIGHT, &EQ_MIRROR};
  for (const Symbol* s : symbols) {
    wxImage picture(s->picture), mask(s->mask);
    EXPECT_EQ(picture.GetSize(), mask.GetSize());
    // The mask has something to show, and leaves the corners clear.
    EXPECT_EQ(mask.GetRed(0, 0), 0);
    // One pixel with full red is enough to count as drawn. The masks are judged by their red
    // channel, here and at the corner.
    bool drawn = false;
    for (int y = 0; y < mask.GetHeight(); ++y)
      for (int x = 0; x < mask.GetWidth(); ++x) drawn |= mask.GetRed(x, y) == 255;
    EXPECT_TRUE(drawn);
  }
}

TEST(ImageOps, RecolourMapsTheFirstPixelAndKeepsTheMask) {
  wxImage image(THUMB);
  wxColour target(10, 200, 250);
  // The form with one colour has to turn the pixel at 0,0 into exactly that colour, without
  // rounding, and leave the size alone.
  wxImage out = RecolourImage(image, target);
  EXPECT_EQ(Pixel(out, 0, 0), target);
  EXPECT_EQ(out.GetSize(), image.GetSize());

  wxImage icon(APP_ICON);  // transparent corners
  ASSERT_TRUE(icon.HasMask());
  // A wxImage mask is a single colour: each pixel of that colour is transparent. Recolouring could
  // therefore lose transparency, or make solid pixels clear by giving them the mask colour. The
  // corner checks the first case and the middle pixel the second.
  wxImage recoloured = RecolourImage(icon, wxColour(0, 0, 0), wxColour(255, 255, 255));
  ASSERT_TRUE(recoloured.HasMask());
  EXPECT_TRUE(recoloured.IsTransparent(0, 0));
  EXPECT_FALSE(recoloured.IsTransparent(16, 16));
}

TEST(ImageOps, FillAndBlend) {
  wxImage back = FillImage(4, 3, wxColour(0, 0, 0));
  EXPECT_EQ(back.GetSize(), wxSize(4, 3));
  EXPECT_EQ(Pixel(back, 3, 2), wxColour(0, 0, 0));
  wxImage fore = FillImage(2, 2, wxColour(255, 255, 255));
  wxImage mask = FillImage(2, 2, wxColour(255, 0, 0));
  // The 2x2 foreground is placed at 3,2 on a 4x3 background, so just its first pixel lands inside
  // and the other three are cut off. The mask is full in red and zero in green and blue, yet the
  // result is pure white: red alone decides how much foreground shows.
  wxImage out = BlendImage(back, fore, mask, 3, 2);
  EXPECT_EQ(Pixel(out, 3, 2), wxColour(255, 255, 255));
  EXPECT_EQ(Pixel(out, 2, 2), wxColour(0, 0, 0));
  EXPECT_EQ(Pixel(back, 3, 2), wxColour(0, 0, 0));  // the background is not changed
}

// ---- PushButton -------------------------------------------------------------------------
class PushButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backgrounds come first because the button is made from them. They stay in the fixture so
    // that ShowsDownFace can build the expected faces from the same images.
    backgrounds_ = LoadButtonBackgrounds();
    button_ = MakeSymbolButton(window_.panel(), kId, wxPoint(10, 10), backgrounds_, SYM_PLAY);
    window_.Show();
  }
  // The face the button shows now: true for the down face.
  bool ShowsDownFace() {
    // Lets pending paints finish; a capture taken straight after a state change could still show
    // the old face.
    gui::Settle();
    wxImage shot = Capture(window_.panel());
    wxImage picture(SYM_PLAY.picture), mask(SYM_PLAY.mask);
    // The expected faces are rebuilt here independently of the button. The symbol sits at 16,16 on
    // the up face and one pixel further right and down on the down face, which gives the pressed
    // look.
    wxImage down = BlendImage(backgrounds_.down, picture, mask, 17, 17);
    wxImage up = BlendImage(backgrounds_.up, picture, mask, 16, 16);
    bool isdown = gui::ShowsPicture(shot, 10, 10, down);
    bool isup = gui::ShowsPicture(shot, 10, 10, up);
    // Exactly one face must match, so matching both fails as well as matching neither. EXPECT does
    // not stop the test, and the value is returned either way.
    EXPECT_NE(isdown, isup) << "the button shows neither face";
    return isdown;
  }

  // Declared first, so it is built before the log that binds to its panel and destroyed after the
  // log has unbound itself.
  gui::TestWindow window_;
  ButtonBackgrounds backgrounds_;
  PushButton* button_ = nullptr;
  // Listens on the panel, not on the button, so a click counts once it has travelled up to the
  // parent.
  EventLog clicks_{window_.panel(), wxEVT_BUTTON};
};

// The down face has two separate causes, being disabled and being painted down, and the button
// shows the up face when neither holds.
TEST_F(PushButtonTest, FaceFollowsEnabledAndForcedDown) {
  EXPECT_FALSE(ShowsDownFace());
  PushButtonDisable(WINDOWMAIN, kId);
  EXPECT_TRUE(ShowsDownFace());
  PushButtonEnable(WINDOWMAIN, kId);
  EXPECT_FALSE(ShowsDownFace());
  PushButtonPaintDown(WINDOWMAIN, kId);
  EXPECT_TRUE(ShowsDownFace());
  // Going through disabled and back must not clear the painted-down state, which a single shared
  // flag would do.
  PushButtonDisable(WINDOWMAIN, kId);
  PushButtonEnable(WINDOWMAIN, kId);
  EXPECT_TRUE(ShowsDownFace());  // still painted down
  PushButtonPaintUp(WINDOWMAIN, kId);
  EXPECT_FALSE(ShowsDownFace());
}

TEST_F(PushButtonTest, HeldButtonLooksPressedUntilThePointerLeaves) {
  SendMouse(button_, wxEVT_LEFT_DOWN, 20, 20);
  EXPECT_TRUE(ShowsDownFace());
  // The pointer moves to x 80, right of the button, while the press is still open: the face goes
  // up before any release.
  SendMouse(button_, wxEVT_MOTION, 80, 20, true);
  EXPECT_FALSE(ShowsDownFace());
  // Ends the open press, so the button does not go into teardown still holding the mouse.
  SendMouse(button_, wxEVT_LEFT_UP, 80, 20);
}

// One mouse sequence and the number of clicks it must give. Points are relative to the button, and
// down is not used when press is false.
struct PressRelease {
  const char* what;
  bool press;
  wxPoint down, up;
  std::size_t clicks;
};

TEST_F(PushButtonTest, ClickIsAReleaseInsideAfterAPressInside) {
  // The edges are the point of these cases. Row 47 is still inside while rows 48 and -1 are
  // outside, so the button covers rows 0 to 47; column 49 is inside too.
  const PressRelease cases[] = {
      {"inside", true, {5, 5}, {40, 40}, 1},
      {"last pixel", true, {5, 5}, {49, 47}, 1},
      {"released outside", true, {5, 5}, {60, 20}, 0},
      {"released just below", true, {5, 5}, {20, 48}, 0},
      {"released above", true, {5, 5}, {20, -1}, 0},
      {"release without a press", false, {}, {20, 20}, 0},
  };
  for (const PressRelease& c : cases) {
    // The log and the button are shared by the cases, so each one starts counting from zero.
    clicks_.clear();
    if (c.press) SendMouse(button_, wxEVT_LEFT_DOWN, c.down.x, c.down.y);
    SendMouse(button_, wxEVT_LEFT_UP, c.up.x, c.up.y);
    EXPECT_EQ(clicks_.count(), c.clicks) << c.what;
    // The capture has to end on an outside release too, or the button would go on taking the mouse
    // in the cases after it.
    EXPECT_FALSE(button_->HasCapture()) << c.what;
  }
}

TEST_F(PushButtonTest, ClickKeepsShiftAndTogglesIsDown) {
  SendMouse(button_, wxEVT_LEFT_DOWN, 5, 5);
  // Shift is down at the release but not at the press, so WasShiftDown has to come from the
  // release that completes the click.
  SendMouse(button_, wxEVT_LEFT_UP, 5, 5, false, true);
  ASSERT_EQ(clicks_.count(), 1u);
  EXPECT_EQ(clicks_.objects[0], button_);
  EXPECT_TRUE(button_->WasShiftDown());
  EXPECT_TRUE(button_->IsDown());
  // A second, plain click must clear the shift state left by the first and flip IsDown back.
  gui::Click(button_, 5, 5);
  EXPECT_FALSE(button_->WasShiftDown());
  EXPECT_FALSE(button_->IsDown());
  EXPECT_EQ(clicks_.count(), 2u);
}

TEST_F(PushButtonTest, DisabledButtonIgnoresTheMouse) {
  button_->Enable(false);
  gui::Click(button_, 5, 5);
  EXPECT_EQ(clicks_.count(), 0u);
}

TEST_F(PushButtonTest, SimulatedClickTravelsLikeAClick) {
  int onbutton = 0;
  // This handler sees the event at the button before the panel's log does. Without Skip it would
  // stop here and the log would stay empty.
  button_->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) {
    ++onbutton;
    e.Skip();  // and on to the parent
  });
  PushButtonSimulateClick(WINDOWMAIN, kId);
  EXPECT_EQ(onbutton, 1);
  ASSERT_EQ(clicks_.count(), 1u);
  EXPECT_EQ(clicks_.objects[0], button_);
  EXPECT_TRUE(button_->IsDown());
}

// ---- CheckButton ------------------------------------------------------------------------
class CheckButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument picks the style: false gives the plain check, green when on, and true the
    // alert check, red when on.
    plain_ = new CheckButton(window_.panel(), 6012, "Random", wxPoint(10, 10), wxSize(100, 12),
                             false);
    alert_ = new CheckButton(window_.panel(), 6014, "LoopLoaded", wxPoint(10, 30),
                             wxSize(100, 12), true);
    window_.Show();
  }
  wxColour SquareCentre(CheckButton* c) {
    gui::Settle();
    // The position is relative to the panel, and so is the captured picture, so the two can be
    // added up directly. Half a side further in both directions is the middle of the square.
    wxPoint p = c->GetPosition();
    return Pixel(Capture(window_.panel()), p.x + CheckButton::kSide / 2, p.y + CheckButton::kSide / 2);
  }

  gui::TestWindow window_;
  CheckButton* plain_ = nullptr;
  CheckButton* alert_ = nullptr;
  EventLog events_{window_.panel(), wxEVT_CHECKBOX};
};

TEST_F(CheckButtonTest, SquareColourShowsStateAndStyle) {
  const wxColour blue(70, 104, 238), green(117, 213, 112), red(255, 0, 0);
  // The id repeats the button's own, because the value is set by window and id while the colour is
  // read from the object.
  struct Case {
    CheckButton* button;
    int id;
    int flag;
    wxColour colour;
  } cases[] = {
      {plain_, 6012, 0, blue}, {plain_, 6012, 1, green}, {plain_, 6012, 7, green},
      {alert_, 6014, 0, blue}, {alert_, 6014, 1, red},
  };
  // Any flag other than zero means on and reads back as 1: flag 7 gives 1 and the green square.
  for (const Case& c : cases) {
    CheckBoxSetValue(WINDOWMAIN, c.id, c.flag);
    EXPECT_EQ(CheckBoxGetValue(WINDOWMAIN, c.id), c.flag != 0 ? 1 : 0);
    EXPECT_EQ(SquareCentre(c.button), c.colour) << c.id << " flag " << c.flag;
  }
  EXPECT_EQ(events_.count(), 0u);  // setting a value sends nothing
}

TEST_F(CheckButtonTest, ClickFlipsAndSendsTheNewState) {
  gui::Click(alert_, 5, 5);
  gui::Click(alert_, 5, 5);
  ASSERT_EQ(events_.count(), 2u);
  EXPECT_EQ(events_.ints[0], 1);
  EXPECT_EQ(events_.ints[1], 0);
  EXPECT_EQ(events_.objects[0], alert_);
  // A release at x 30 is over the label side, not the square, so it neither flips the check nor
  // sends an event.
  SendMouse(alert_, wxEVT_LEFT_DOWN, 5, 5);
  SendMouse(alert_, wxEVT_LEFT_UP, 30, 5);  // released off the square
  EXPECT_EQ(events_.count(), 2u);
  EXPECT_FALSE(alert_->GetValue());
}

TEST_F(CheckButtonTest, HiddenButtonKeepsItsLatestLabel) {
  wxStaticText* label = plain_->GetLabelControl();
  EXPECT_EQ(label->GetLabelText(), "Random");
  // The label is a control of its own, placed where the square ends and one pixel above the
  // button's y of 10.
  EXPECT_EQ(label->GetPosition(), wxPoint(10 + CheckButton::kSide, 9));
  CheckBoxHide(WINDOWMAIN, 6012);
  EXPECT_FALSE(plain_->IsShown());
  // Hiding the check hides the square but just blanks the label control, which itself stays shown.
  EXPECT_TRUE(label->IsShown());
  EXPECT_EQ(label->GetLabelText(), "");
  // A label set while hidden is kept and appears at the next show. The ampersand, which normally
  // marks a shortcut letter in a wx label, must come through as plain text.
  CheckBoxSetDescriptor(WINDOWMAIN, 6012, "L+R & rev");
  EXPECT_EQ(label->GetLabelText(), "");
  CheckBoxShow(WINDOWMAIN, 6012);
  EXPECT_TRUE(plain_->IsShown());
  EXPECT_EQ(label->GetLabelText(), "L+R & rev");
}

// A check cut off by its window's edge stays hidden whatever its own commands say, and
// shows as they last said once uncut.
TEST_F(CheckButtonTest, CutButtonShowsOnlyWhenUncutAndNotHidden) {
  // The steps run in order on one button, each starting from the state the last one left. Cut and
  // hidden are separate states: showing while cut changes nothing visible, but it is why the uncut
  // that follows shows the button.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool shown;
  } steps[] = {
      {"cut", [&] { plain_->SetCut(true); }, false},
      {"shown while cut", [] { CheckBoxShow(WINDOWMAIN, 6012); }, false},
      {"uncut", [&] { plain_->SetCut(false); }, true},
      {"hidden", [] { CheckBoxHide(WINDOWMAIN, 6012); }, false},
      {"cut while hidden", [&] { plain_->SetCut(true); }, false},
      {"uncut while hidden", [&] { plain_->SetCut(false); }, false},
      {"shown", [] { CheckBoxShow(WINDOWMAIN, 6012); }, true},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(plain_->IsShown(), step.shown) << step.what;
  }
}

// ---- ImageSlider --------------------------------------------------------------------------
class SliderTest : public ::testing::Test {
 protected:
  // Makes the slider that At and the id calls then work on. Tests that loop destroy theirs before
  // the next pass, so one slider has the id at a time; slider_ is stale from that Destroy until
  // the next call here.
  ImageSlider* Make(long style, const wxSize& size, int value, int maximum) {
    slider_ = new ImageSlider(window_.panel(), 6146, value, 0, maximum, wxPoint(20, 20), size,
                              style);
    // The log lives as long as the fixture, so a new slider starts with an empty record.
    events_.clear();
    window_.Show();
    return slider_;
  }
  // A point on the thumb's centre line at a travel position.
  wxPoint At(int pos) {
    // A vertical slider counts up from the bottom while y grows downwards, hence the subtraction.
    // The 8 or 9 added leads from the thumb's edge to its centre line: horizontally, position 10
    // is at x 18.
    if (slider_->IsVertical())
      return wxPoint(slider_->GetClientSize().x / 2, slider_->PixelRange() - pos + 9);
    return wxPoint(pos + 8, slider_->GetClientSize().y / 2);
  }

  gui::TestWindow window_;
  ImageSlider* slider_ = nullptr;
  EventLog events_{window_.panel(), wxEVT_SLIDER};
};

TEST_F(SliderTest, GrooveClickJumpsAndThumbClickStays) {
  for (long style : {wxSL_HORIZONTAL, wxSL_VERTICAL}) {
    SCOPED_TRACE(style == wxSL_VERTICAL ? "vertical" : "horizontal");
    ImageSlider* s = Make(style, style == wxSL_VERTICAL ? wxSize(20, 102) : wxSize(300, 20), 500,
                          1000);
    // With a client width of 300 the travel is 300 - 17 = 283 pixels, and value 500 puts the thumb
    // at 283 * 500 / 1000 = 141.
    const int start = s->ThumbPosition();
    // On the thumb, a little off its centre: nothing moves, nothing is sent.
    wxPoint on = At(start + 3);
    SendMouse(s, wxEVT_LEFT_DOWN, on.x, on.y);
    SendMouse(s, wxEVT_LEFT_UP, on.x, on.y);
    EXPECT_EQ(s->ThumbPosition(), start);
    EXPECT_EQ(events_.count(), 0u);
    // On the groove far from it: one jump, one event with the new pixel position.
    wxPoint far = At(10);
    SendMouse(s, wxEVT_LEFT_DOWN, far.x, far.y);
    SendMouse(s, wxEVT_LEFT_UP, far.x, far.y);
    EXPECT_EQ(s->ThumbPosition(), 10);
    ASSERT_EQ(events_.count(), 1u);
    EXPECT_EQ(events_.ints[0], 10);
    // The event carries the pixel position, while the value is scaled to the range: with 283
    // pixels of travel, position 10 reads as 10 * 1000 / 283 = 35.
    EXPECT_EQ(SliderGetValue(WINDOWMAIN, 6146), 10 * 1000 / s->PixelRange());
    EXPECT_FALSE(s->HasCapture());
    s->Destroy();
  }
}

// The groove: a light line along the centre from half a thumb in to the far end, a
// dark one to its right (vertical) or below it (horizontal). The thumb sits at the
// other end, out of the way of the pixels looked at.
TEST_F(SliderTest, GrooveIsLightWithADarkLineBesideItToTheFarEnd) {
  const wxColour light = NormalColours().light.colour;
  const wxColour dark = NormalColours().dark.colour;
  // If the two colours were equal, the checks below could not tell the light line from the dark
  // one.
  ASSERT_NE(light, dark);
  struct Case {
    const char* what;
    long style;
    wxSize size;
    int value;                  // thumb at the end away from the points below
    std::vector<wxPoint> line;  // points of the light line
    wxPoint beside;             // where the dark line lies from each of them
  };
  // The maximum is at the top, so value 1000 clears the lower part of the vertical slider, and
  // value 0 clears the right part of the horizontal one. The last point of each line, 101 of 102
  // and 299 of 300, proves that the groove reaches the edge.
  const Case cases[] = {
      {"vertical", wxSL_VERTICAL, wxSize(20, 102), 1000, {{10, 40}, {10, 90}, {10, 101}}, {1, 0}},
      {"horizontal", wxSL_HORIZONTAL, wxSize(300, 20), 0, {{40, 10}, {200, 10}, {299, 10}}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageSlider* s = Make(c.style, c.size, c.value, 1000);
    gui::Settle();
    // Captures the slider alone, so the points are in its own coordinates, whatever its place on
    // the panel.
    const wxImage shot = gui::Capture(s);
    for (const wxPoint& p : c.line) {
      EXPECT_EQ(gui::Pixel(shot, p.x, p.y), light) << p.x << "," << p.y;
      EXPECT_EQ(gui::Pixel(shot, p.x + c.beside.x, p.y + c.beside.y), dark) << p.x << "," << p.y;
    }
    s->Destroy();
  }
}

TEST_F(SliderTest, DragMovesByThePointersTravel) {
  for (long style : {wxSL_HORIZONTAL, wxSL_VERTICAL}) {
    SCOPED_TRACE(style == wxSL_VERTICAL ? "vertical" : "horizontal");
    bool vertical = style == wxSL_VERTICAL;
    ImageSlider* s = Make(style, vertical ? wxSize(20, 102) : wxSize(300, 20), 0, 1000);
    // The press is on the thumb's centre at position 0, so it starts a drag and does not jump.
    wxPoint p = At(0);
    SendMouse(s, wxEVT_LEFT_DOWN, p.x, p.y);
    // 20 pixels towards the maximum (up on a vertical slider), then far beyond the end.
    wxPoint step = vertical ? wxPoint(p.x, p.y - 20) : wxPoint(p.x + 20, p.y);
    SendMouse(s, wxEVT_MOTION, step.x, step.y, true);
    EXPECT_EQ(s->ThumbPosition(), 20);
    wxPoint beyond = vertical ? wxPoint(p.x, p.y - 1000) : wxPoint(p.x + 1000, p.y);
    SendMouse(s, wxEVT_MOTION, beyond.x, beyond.y, true);
    // A pointer 1000 pixels away is past either end, so the position has to stop at the full
    // travel.
    EXPECT_EQ(s->ThumbPosition(), s->PixelRange());
    EXPECT_EQ(s->GetValue(), 1000);  // the top (or right) end is the maximum
    SendMouse(s, wxEVT_LEFT_UP, beyond.x, beyond.y);
    EXPECT_FALSE(s->IsDragging());
    // One event for each of the two moves; the press on the thumb and the release add none.
    EXPECT_EQ(events_.count(), 2u);
    // After the drag, motion alone moves nothing.
    SendMouse(s, wxEVT_MOTION, p.x, p.y, true);
    EXPECT_EQ(s->ThumbPosition(), s->PixelRange());
    s->Destroy();
  }
}

TEST_F(SliderTest, BottomEndIsZeroAndDoubleClickReapplies) {
  ImageSlider* s = Make(wxSL_VERTICAL, wxSize(20, 102), 700, 1000);
  // The last row of a slider 102 pixels high. A jump there has to give exactly 0, not some small
  // remainder.
  wxPoint bottom(10, 101);
  SendMouse(s, wxEVT_LEFT_DOWN, bottom.x, bottom.y);
  SendMouse(s, wxEVT_LEFT_UP, bottom.x, bottom.y);
  EXPECT_EQ(s->GetValue(), 0);
  SendMouse(s, wxEVT_LEFT_DCLICK, bottom.x, bottom.y);
  ASSERT_EQ(events_.count(), 2u);
  // A double click sends -1 in place of a pixel position, so a receiver can tell it from a move;
  // the value stays as it was.
  EXPECT_EQ(events_.ints[1], -1);
  EXPECT_EQ(s->GetValue(), 0);
}

TEST_F(SliderTest, SetValueClampsAndSendsNothing) {
  ImageSlider* s = Make(wxSL_HORIZONTAL, wxSize(300, 20), 0, 1000);
  struct Case {
    int set, expected;
  } cases[] = {{500, 500}, {1000, 1000}, {1001, 1000}, {-5, 0}, {333, 333}};
  // Values outside the range end at its nearer limit: 1001 gives 1000 and -5 gives 0. 333 must
  // read back unchanged although the thumb has fewer pixels than the range has steps: worked back
  // from pixel 94 of 283 it would be 332.
  for (const Case& c : cases) {
    HSliderSetValue(WINDOWMAIN, 6146, c.set);
    EXPECT_EQ(HSliderGetValue(WINDOWMAIN, 6146), c.expected) << c.set;
  }
  // Depends on 333 being the last case, since the thumb shows the value set most recently.
  EXPECT_EQ(s->ThumbPosition(), s->PixelRange() * 333 / 1000);
  EXPECT_EQ(events_.count(), 0u);
}

TEST_F(SliderTest, SqueezedSliderHasNoTravelAndKeepsItsValue) {
  // The thumb takes 17 pixels of the length, so width 17 leaves no travel, width 18 leaves one
  // pixel, and the smaller ones cannot even hold the thumb. Turning pixels into a value divides by
  // the travel, so a travel of zero must not reach that division.
  for (wxSize size : {wxSize(17, 20), wxSize(18, 20), wxSize(5, 20), wxSize(1, 1)}) {
    ImageSlider* s = Make(wxSL_HORIZONTAL, size, 400, 1000);
    EXPECT_LE(s->PixelRange(), 1) << size.x;
    // The value has to survive a size that cannot show it, so it cannot be derived from the thumb.
    EXPECT_EQ(s->GetValue(), 400) << size.x;
    SendMouse(s, wxEVT_LEFT_DOWN, size.x - 1, 5);
    SendMouse(s, wxEVT_MOTION, size.x + 50, 5, true);
    SendMouse(s, wxEVT_LEFT_UP, size.x + 50, 5);
    gui::Settle();  // paints without trouble
    s->SetValue(900);
    EXPECT_EQ(s->GetValue(), 900) << size.x;
    s->Destroy();
  }
  // With minimum and maximum both 0, the division by the range is the one at risk, so a click has
  // to leave the value at 0.
  ImageSlider* empty = Make(wxSL_VERTICAL, wxSize(20, 102), 0, 0);  // no range at all
  SendMouse(empty, wxEVT_LEFT_DOWN, 10, 10);
  SendMouse(empty, wxEVT_LEFT_UP, 10, 10);
  EXPECT_EQ(empty->GetValue(), 0);
}

TEST_F(SliderTest, StretchedSliderFollowsItsSizeOnce) {
  ImageSlider* s = Make(wxSL_HORIZONTAL, wxSize(300, 20), 600, 1000);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddSpacer(6);
  row->Add(s, 1, wxEXPAND);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddSpacer(20);
  column->Add(row, 0, wxEXPAND);
  // The panel takes over the column sizer and the column holds the row, so neither is deleted
  // here.
  window_.panel()->SetSizer(column);
  window_.frame()->SetClientSize(400, 300);
  // The new size reaches the panel through events, so the test waits for it before laying out. The
  // result is not checked here; a size that did not arrive shows in the comparisons below.
  gui::PumpUntil([&] { return window_.panel()->GetClientSize().x == 400; });
  window_.panel()->Layout();
  gui::Settle();
  const int before = s->GetSize().x;
  EXPECT_EQ(before, window_.panel()->GetClientSize().x - 6);
  window_.frame()->SetClientSize(500, 300);
  gui::PumpUntil([&] { return window_.panel()->GetClientSize().x == 500; });
  window_.panel()->Layout();
  gui::Settle();
  // 100 more pixels of window must give exactly 100 more of slider, not a multiple from the size
  // being applied twice.
  EXPECT_EQ(s->GetSize().x, before + 100);
  EXPECT_EQ(s->PixelRange(), s->GetClientSize().x - 17);
  EXPECT_EQ(s->GetValue(), 600);
  // The thumb is placed anew from the kept value: with 500 pixels of panel the slider gets 494,
  // the travel is 477, and 477 * 600 / 1000 puts the thumb at 286.
  EXPECT_EQ(s->ThumbPosition(), s->PixelRange() * 600 / 1000);
}

TEST_F(SliderTest, DisabledSliderIgnoresTheMouse) {
  ImageSlider* s = Make(wxSL_HORIZONTAL, wxSize(300, 20), 0, 1000);
  SliderDisable(WINDOWMAIN, 6146);
  SendMouse(s, wxEVT_LEFT_DOWN, 200, 10);
  SendMouse(s, wxEVT_LEFT_UP, 200, 10);
  EXPECT_EQ(s->GetValue(), 0);
  SliderEnable(WINDOWMAIN, 6146);
  // The same press again, now enabled: it moves the slider, so the 0 above came from being
  // disabled and not from a press that missed.
  SendMouse(s, wxEVT_LEFT_DOWN, 200, 10);
  SendMouse(s, wxEVT_LEFT_UP, 200, 10);
  EXPECT_GT(s->GetValue(), 0);
}

// ---- ArrowSpin ------------------------------------------------------------------------------
TEST(ArrowSpinTest, HalvesSendUpAndDownAndHoldingRepeats) {
  gui::TestWindow window;
  auto* spin = new ArrowSpin(window.panel(), 6105, wxPoint(10, 10));
  std::vector<int> seen;  // +1 up, -1 down
  window.panel()->Bind(wxEVT_SPIN_UP, [&](wxSpinEvent& e) {
    EXPECT_EQ(e.GetId(), 6105);
    seen.push_back(1);
  });
  window.panel()->Bind(wxEVT_SPIN_DOWN, [&](wxSpinEvent&) { seen.push_back(-1); });
  window.Show();
  EXPECT_EQ(spin->GetSize(), wxSize(16, 24));
  EXPECT_EQ(wxEVT_SPIN_UP, wxEVT_SCROLL_LINEUP);  // the same event type as a spin button's

  // The control is 24 pixels high, so y 3 is in the upper half, which sends up, and y 20 in the
  // lower half, which sends down.
  gui::Click(spin, 8, 3);
  gui::Click(spin, 8, 20);
  EXPECT_EQ(seen, (std::vector<int>{1, -1}));

  seen.clear();
  SendMouse(spin, wxEVT_LEFT_DOWN, 8, 20);
  // Nothing is sent to the control while waiting, so reaching three entries needs the held button
  // to repeat by itself.
  EXPECT_TRUE(gui::PumpUntil([&] { return seen.size() >= 3; }));
  SendMouse(spin, wxEVT_LEFT_UP, 8, 20);
  const std::size_t held = seen.size();
  // Waits longer than the delay before a first repeat, so a timer still running after the release
  // would add an entry.
  gui::PumpFor(ArrowSpin::kFirstRepeatMs + 100);
  EXPECT_EQ(seen.size(), held);  // letting go stops the repeat
  for (int direction : seen) EXPECT_EQ(direction, -1);

  spin->Enable(false);
  gui::Click(spin, 8, 3);
  EXPECT_EQ(seen.size(), held);
}

// ---- FocusHolder ------------------------------------------------------------------------------
TEST(FocusHolderTest, TakesTheFocusAndPassesCharactersOn) {
  gui::TestWindow window;
  auto* holder = new FocusHolder(window.panel(), wxPoint(2, 21));
  window.Show();
  EXPECT_EQ(holder->GetSize(), wxSize(1, 1));
  holder->SetFocus();
  // The focus may arrive some events after SetFocus, and typing before that would send the key
  // elsewhere.
  ASSERT_TRUE(gui::PumpUntil([&] { return wxWindow::FindFocus() == holder; }));

  std::vector<int> chars;
  // A window's key event that nobody has handled goes on to the application object, so a character
  // arriving here shows that the holder passed it on. The handler is a named variable because
  // Unbind needs the same object again.
  auto onchar = [&](wxKeyEvent& e) {
    chars.push_back(e.GetUnicodeKey());
    e.Skip();
  };
  wxTheApp->Bind(wxEVT_CHAR, onchar);
  wxUIActionSimulator keys;
  wxPoint centre = window.frame()->GetScreenRect().GetPosition() + wxPoint(50, 50);
  keys.MouseMove(centre);  // without a window manager the keyboard follows the pointer
  EXPECT_TRUE(gui::PumpUntil([&] { return wxGetMouseState().GetPosition() == centre; }));
  keys.Char('k');
  bool arrived = gui::PumpUntil([&] { return !chars.empty(); });
  // Has to come before the ASSERT, which leaves the function on failure: the application outlives
  // this test and would keep a handler that refers to the local list.
  wxTheApp->Unbind(wxEVT_CHAR, onchar);
  ASSERT_TRUE(arrived);
  EXPECT_EQ(chars[0], 'k');
}

}  // namespace
