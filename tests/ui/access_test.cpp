// The wx form of the widget-access layer: lookups through the window table, texts,
// lists and tables, focus and pictures, choosers, windows, menus, dialogs and message
// boxes.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <wx/imagjpeg.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/app_paths.h"
#include "screen/widget_access.h"
#include "support/gui_harness.h"
#include "ui/controls/check_button.h"
#include "ui/controls/cover_image.h"
#include "ui/controls/image_slider.h"
#include "ui/controls/row_list.h"

namespace {

using gui::LogWatch;
using gui::TestWindow;

// Each test makes its own control under these ids. The number of kCombo also stands in the log
// text that AppendSelectClear expects, so the two change together.
constexpr int kList = 6084;
constexpr int kEdit = 6227;
constexpr int kText = 6186;
constexpr int kCombo = 6085;

// The check button with id 6012 exists only in the main window. A call that names an empty slot or
// a number outside the table must leave it alone, log "nocb" and, for a getter, give 0.
TEST(WindowTable, EmptySlotFindsNothingAndNeverSearchesOtherWindows) {
  TestWindow main(WINDOWMAIN);
  auto* check = new CheckButton(main.panel(), 6012, "Random", wxPoint(5, 5), wxSize(80, 12), false);
  main.Show();
  LogWatch log;
  CheckBoxSetValue(WINDOWLIST, 6012, 1);  // the same id, but slot 1 is empty
  EXPECT_FALSE(check->GetValue());
  EXPECT_EQ(CheckBoxGetValue(WINDOWLIST, 6012), 0);
  CheckBoxSetValue(99, 6012, 1);  // no such window number
  EXPECT_FALSE(check->GetValue());
  EXPECT_TRUE(log.Contains("CheckBoxSetValue nocb window=1 item=6012"));
  EXPECT_TRUE(log.Contains("CheckBoxGetValue nocb window=1 item=6012"));
  EXPECT_TRUE(log.Contains("CheckBoxSetValue nocb window=99 item=6012"));
  // The same call with the right window does reach the button, so the unchanged values above come
  // from the window number and not from a button that can't be set.
  CheckBoxSetValue(WINDOWMAIN, 6012, 1);
  EXPECT_TRUE(check->GetValue());
}

// A lookup must match the control's class as well as its id: 6056 is a check button, so the
// push-button and slider calls miss it. The whole message list is compared, so an extra log line
// fails too. PushButtonPaintDown logs "nopb" where the other two log "nocb".
TEST(WindowTable, ControlOfAnotherKindIsNotFound) {
  TestWindow main(WINDOWMAIN);
  new CheckButton(main.panel(), 6056, "", wxPoint(5, 5), wxSize(80, 12), false);
  LogWatch log;
  PushButtonPaintDown(WINDOWMAIN, 6056);
  PushButtonSimulateClick(WINDOWMAIN, 6056);
  SliderSetValue(WINDOWMAIN, 6056, 3);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                "PushButtonPaintDown nopb window=0 item=6056",
                                "PushButtonSimulateClick nocb window=0 item=6056",
                                "SliderSetValue nocb window=0 item=6056"}));
}

// Destroy on a frame only queues the deletion, so for a while the slot still holds a pointer to a
// frame about to go. Lookups must treat such a window as gone at once. The slot itself becomes
// null only when the deletion has run, which is why the last check pumps events.
TEST(WindowTable, WindowWaitingForDeletionIsGone) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "closing");
  new CheckButton(frame, 6012, "Random", wxPoint(5, 5), wxSize(80, 12), false);
  RegisterWindow(WINDOWEQ, frame);
  EXPECT_TRUE(WindowExists(WINDOWEQ));
  frame->Destroy();  // deleted at the next idle time
  LogWatch log;
  EXPECT_FALSE(WindowExists(WINDOWEQ));
  EXPECT_EQ(CheckBoxGetValue(WINDOWEQ, 6012), 0);
  EXPECT_TRUE(log.Contains("CheckBoxGetValue nocb window=2 item=6012"));
  // Once destroyed, the slot of a registered window is cleared.
  EXPECT_TRUE(gui::PumpUntil([] { return g_windows[WINDOWEQ] == nullptr; }));
}

// ---- Texts ----------------------------------------------------------------------------------
class TextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    text_ = new wxStaticText(window_.panel(), kText, "00:00:00.0", wxPoint(8, 87));
    edit_ = new wxTextCtrl(window_.panel(), kEdit, "", wxPoint(8, 120), wxSize(200, 24));
  }
  TestWindow window_;
  // Both controls are children of the window's panel, which deletes them; the fixture only borrows
  // the pointers.
  wxStaticText* text_ = nullptr;
  wxTextCtrl* edit_ = nullptr;
};

// In a wx label "&" marks a shortcut letter and GetLabelText strips such marks, so "Rock & Roll"
// comes back whole only if the setter escaped the ampersand. A null text empties the label.
TEST_F(TextsTest, StaticTextShowsTextAsItIs) {
  StaticTextSetText(WINDOWMAIN, kText, "Rock & Roll");
  EXPECT_EQ(text_->GetLabelText(), "Rock & Roll");
  StaticTextSetText(WINDOWMAIN, kText, "Grüße");
  EXPECT_EQ(text_->GetLabelText().utf8_string(), "Grüße");
  StaticTextSetText(WINDOWMAIN, kText, "\xE9t\xE9");  // not UTF-8: shown as Latin-1
  EXPECT_EQ(text_->GetLabelText().utf8_string(), "\xC3\xA9t\xC3\xA9");
  StaticTextSetText(WINDOWMAIN, kText, nullptr);
  EXPECT_EQ(text_->GetLabelText(), "");
  StaticTextSetValue(WINDOWMAIN, kText, -42);
  EXPECT_EQ(text_->GetLabelText(), "-42");
}

// The size given counts the closing zero, so at most size - 1 bytes of text fit, and a character
// that doesn't fit whole is dropped. "aéz" is 4 bytes: size 3 leaves room for 2, which would split
// é, so only "a" is given with length 1. "€€" is 6 bytes: size 6 leaves 5, enough for one € of 3
// bytes.
TEST_F(TextsTest, EditTextGetTextCutsOnCharacterBoundaries) {
  struct Case {
    const char* value;
    std::size_t size;
    const char* expected;  // null: the buffer is left as it was
    // Counted in bytes without the closing zero, and 0 when the size is 0.
    std::size_t length;
  } cases[] = {
      {"abcde", 4, "abc", 3},
      {"abcde", 5, "abcd", 4},
      {"abcde", 6, "abcde", 5},
      {"abcde", 1, "", 0},
      {"abcde", 0, nullptr, 0},
      {"a\xC3\xA9z", 3, "a", 1},             // "aéz": é would be cut in half
      {"a\xC3\xA9z", 4, "a\xC3\xA9", 3},
      {"\xE2\x82\xAC\xE2\x82\xAC", 6, "\xE2\x82\xAC", 3},  // "€€"
      {"", 8, "", 0},
  };
  for (const Case& c : cases) {
    EditTextSetText(WINDOWMAIN, kEdit, c.value);
    char buffer[16];
    // The fill shows whether size 0 wrote anything, and the starting length of 99, which no case
    // expects, shows a length that was never set.
    std::memset(buffer, 'x', sizeof buffer);
    std::size_t length = 99;
    EditTextGetText(WINDOWMAIN, kEdit, buffer, c.size, &length);
    EXPECT_EQ(length, c.length) << c.value << " size " << c.size;
    if (c.expected != nullptr) {
      EXPECT_STREQ(buffer, c.expected) << c.value << " size " << c.size;
    } else {
      EXPECT_EQ(buffer[0], 'x') << "size 0 must write nothing";
    }
  }
}

// ---- Lists ----------------------------------------------------------------------------------
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_ = new wxListCtrl(window_.panel(), kList, wxPoint(2, 2), wxSize(380, 250),
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_SORT_HEADER | wxLC_HRULES);
    list_->InsertColumn(0, "", wxLIST_FORMAT_LEFT, 300);
    // Each selection event takes one count from the access layer. True means the program made the
    // selection through ListSelect; false means the event is to be handled as a user's click.
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) {
      if (ListTakeProgramSelection()) {
        ++swallowed_;
      } else {
        ++clicks_;
      }
    });
    window_.Show();
    for (const char* row : {"first", "second", "third"}) ListAppend(WINDOWMAIN, kList, row);
  }
  // ListTakeProgramSelection takes no window or list, so a count left by one test would swallow
  // the first selection of the next.
  void TearDown() override {
    while (ListTakeProgramSelection()) {  // leave no count behind for other tests
    }
  }
  TestWindow window_;
  wxListCtrl* list_ = nullptr;
  int swallowed_ = 0, clicks_ = 0;
};

// Rows run from 0 to 2 here. Row 3, the first past the end, and row -1 must each log a failure and
// leave the buffer as it was, so a caller can't take the old content for a fresh answer.
TEST_F(ListTest, GetTextOfRowsAndPastTheEnd) {
  char buffer[kListTextMax + 1];
  ListGetText(WINDOWMAIN, kList, 1, buffer);
  EXPECT_STREQ(buffer, "second");
  std::strcpy(buffer, "untouched");
  LogWatch log;
  ListGetText(WINDOWMAIN, kList, 3, buffer);   // the row count
  ListGetText(WINDOWMAIN, kList, -1, buffer);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"ListGetText failed to get text",
                                                      "ListGetText failed to get text"}));
}

// The row holds kListTextMax - 1 letters and then é, whose first byte would be the last that fits
// and whose second would not. The whole character is dropped, so the text comes out one byte
// shorter than the limit.
TEST_F(ListTest, LongRowIsCutToTheBufferOnACharacterBoundary) {
  std::string row(kListTextMax - 1, 'a');
  row += "\xC3\xA9tail";  // é across the limit
  ListAppend(WINDOWMAIN, kList, row.c_str());
  char buffer[kListTextMax + 1];
  ListGetText(WINDOWMAIN, kList, 3, buffer);
  EXPECT_EQ(std::string(buffer), std::string(kListTextMax - 1, 'a'));
}

// Clearing removes the rows and the selection but not the column. The width of 333 differs from
// the 300 given in SetUp, so a column made anew at its first width would fail here. A header for
// column 1, which this list lacks, is only logged.
TEST_F(ListTest, ClearKeepsTheColumnWidthAndHeaderCanBeSet) {
  list_->SetColumnWidth(0, 333);
  ListSelect(WINDOWMAIN, kList, 2);
  ListClear(WINDOWMAIN, kList);
  EXPECT_EQ(list_->GetItemCount(), 0);
  ASSERT_EQ(list_->GetColumnCount(), 1);
  EXPECT_EQ(list_->GetColumnWidth(0), 333);
  EXPECT_EQ(ListGetRowSelected(WINDOWMAIN, kList), -1);
  ListSetHeader(WINDOWMAIN, kList, 0, "Songs");
  wxListItem column;
  column.SetMask(wxLIST_MASK_TEXT);
  list_->GetColumn(0, column);
  EXPECT_EQ(column.GetText(), "Songs");
  LogWatch log;
  ListSetHeader(WINDOWMAIN, kList, 1, "none");
  EXPECT_TRUE(log.Contains("ListSetHeader failed to set header"));
}

// The count must match the events that really arrive. Of the four ListSelect calls only those that
// newly select rows 1 and 2 cause an event, so two are swallowed and none is seen as a click. A
// count added for the repeated row or for row 7 would stay behind and hide the user's next click.
TEST_F(ListTest, ProgramSelectionIsCountedOncePerEvent) {
  EXPECT_EQ(ListGetRowSelected(WINDOWMAIN, kList), -1);
  ListSelect(WINDOWMAIN, kList, 1);
  EXPECT_EQ(ListGetRowSelected(WINDOWMAIN, kList), 1);
  ListSelect(WINDOWMAIN, kList, 1);  // already selected: no event, so no count
  ListSelect(WINDOWMAIN, kList, 7);  // no such row
  ListSelect(WINDOWMAIN, kList, 2);
  // Gives selection events still under way time to reach the handler before the counters are read.
  gui::PumpFor(30);
  EXPECT_EQ(ListGetRowSelected(WINDOWMAIN, kList), 2);
  EXPECT_EQ(swallowed_, 2);
  EXPECT_EQ(clicks_, 0);
  EXPECT_FALSE(ListTakeProgramSelection());
  // A selection the program did not make is seen as the user's.
  list_->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  // With no count left, the handler takes this event as a click; swallowed_ would have grown
  // instead if a count had remained.
  EXPECT_EQ(clicks_, 1);
  ListEnsureVisible(WINDOWMAIN, kList, 99);  // out of range: nothing happens
}

// ---- Tables ---------------------------------------------------------------------------------
// A RowList in a shown window, the cells it asked its source for, and what the source
// gives: "r<row>c<column>".
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_ = new RowList(window_.panel(), kList, wxPoint(2, 2), wxSize(380, 250),
                        wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES);
    // The width of 300 is what ClearMakesItTheOneColumnListAgain expects back once a table has
    // been cleared.
    list_->InsertColumn(0, "", wxLIST_FORMAT_LEFT, 300);
    window_.Show();
  }
  // Makes the list a table of three columns whose cells come from the lambda when they are needed.
  // Every cell asked for is noted in asked_; being a set, it holds a cell once however often it is
  // drawn.
  void SetTable(int rows) {
    // The last field asks for right alignment: "#" and "Length" are expected as
    // wxLIST_FORMAT_RIGHT, "Title" as left.
    const std::vector<ListColumnSpec> columns = {{"#", 50, true}, {"Title", 150, false},
                                                 {"Length", 60, true}};
    ListSetTable(WINDOWMAIN, kList, columns, rows, [this](int row, int column) {
      asked_.insert({row, column});
      return "r" + std::to_string(row) + "c" + std::to_string(column);
    });
  }
  // What the list shows in a cell.
  std::string Cell(long row, long column) const {
    return list_->GetItemText(row, static_cast<int>(column)).utf8_string();
  }
  TestWindow window_;
  RowList* list_ = nullptr;
  std::set<std::pair<int, int>> asked_;
};

// A table must not fetch its rows up front: with 100000 rows and 3 columns that would be 300000
// calls of the source. After drawing, asked_ may hold only cells near the top of the list.
TEST_F(TableTest, HundredThousandRowsAskOnlyForTheRowsDrawn) {
  SetTable(100000);
  EXPECT_EQ(list_->GetItemCount(), 100000);
  ASSERT_EQ(list_->GetColumnCount(), 3);
  struct Column {
    const char* title;
    int width;
    wxListColumnFormat align;
  } expected[] = {{"#", 50, wxLIST_FORMAT_RIGHT}, {"Title", 150, wxLIST_FORMAT_LEFT},
                  {"Length", 60, wxLIST_FORMAT_RIGHT}};
  for (int c = 0; c < 3; ++c) {
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_FORMAT | wxLIST_MASK_WIDTH);
    ASSERT_TRUE(list_->GetColumn(c, item));
    EXPECT_EQ(item.GetText(), expected[c].title);
    EXPECT_EQ(list_->GetColumnWidth(c), expected[c].width);
    EXPECT_EQ(item.GetAlign(), expected[c].align) << c;
  }
  // The list asks for its cells while it paints, so painting has to be finished before asked_ is
  // read.
  gui::Settle();
  gui::PumpFor(50);
  gui::Settle();
  // Every column of the first rows was drawn from the source, and no more than the
  // rows in view were asked for.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(asked_.count({0, c}), 1u) << c;
  // The limits are loose on purpose, as the row height depends on the font: fewer than 300 cells,
  // and no row from 100 on. A list 250 pixels high shows far fewer rows than that.
  EXPECT_LT(asked_.size(), 300u);
  for (const auto& cell : asked_) EXPECT_LT(cell.first, 100);
  // Comes after the checks on asked_, because reading this cell asks the source for row 99999,
  // which would break the limit on rows.
  EXPECT_EQ(Cell(99999, 2), "r99999c2");
  char buffer[kListTextMax + 1];
  ListGetText(WINDOWMAIN, kList, 4321, buffer);
  EXPECT_STREQ(buffer, "r4321c0") << "a table's text is its column 0";
}

// Setting the count that is already there changes nothing, but a new count drops the selection
// even when the selected row survives: row 2 still exists among 3 rows and is deselected all the
// same. The columns stay, and row 3 then counts as past the end.
TEST_F(TableTest, RowCountShrinksAndDropsTheSelectionOnlyWhenItChanges) {
  SetTable(100000);
  ListSelect(WINDOWMAIN, kList, 2);
  ListSetRowCount(WINDOWMAIN, kList, 100000);
  EXPECT_EQ(ListGetRowSelected(WINDOWMAIN, kList), 2) << "the same count keeps the selection";
  ListSetRowCount(WINDOWMAIN, kList, 3);
  EXPECT_EQ(list_->GetItemCount(), 3);
  EXPECT_EQ(ListGetRowSelected(WINDOWMAIN, kList), -1);
  EXPECT_EQ(list_->GetColumnCount(), 3);
  char buffer[kListTextMax + 1] = "untouched";
  ListGetText(WINDOWMAIN, kList, 3, buffer);
  EXPECT_STREQ(buffer, "untouched");
  ListSetRowCount(WINDOWMAIN, kList, 0);
  EXPECT_EQ(list_->GetItemCount(), 0);
  gui::Settle();
  // This fixture binds no selection handler, so nothing has taken the counts that ListSelect left.
  // They are drained here for the sake of later tests.
  while (ListTakeProgramSelection()) {
  }
}

// One control serves as table and as plain list. ListClear has to undo everything ListSetTable
// did: three columns become one with its earlier width, the sort mark goes, and rows appended
// afterwards hold their own text without asking the old source.
TEST_F(TableTest, ClearMakesItTheOneColumnListAgain) {
  SetTable(10);
  ListSetSortMark(WINDOWMAIN, kList, 1, true);
  ListClear(WINDOWMAIN, kList);
  EXPECT_EQ(list_->GetItemCount(), 0);
  ASSERT_EQ(list_->GetColumnCount(), 1);
  EXPECT_EQ(list_->GetColumnWidth(0), 300) << "the width of the one column before the table";
  EXPECT_EQ(list_->GetSortIndicator(), -1);
  EXPECT_FALSE(list_->IsTable());
  ListAppend(WINDOWMAIN, kList, "first");
  ListAppend(WINDOWMAIN, kList, "second");
  char buffer[kListTextMax + 1];
  ListGetText(WINDOWMAIN, kList, 1, buffer);
  EXPECT_STREQ(buffer, "second");
  EXPECT_EQ(Cell(0, 0), "first");
  // The source of the table is not asked again.
  asked_.clear();
  gui::Settle();
  EXPECT_TRUE(asked_.empty());
  // Set again, a table starts with no rows selected and no sort mark.
  ListSelect(WINDOWMAIN, kList, 1);
  // The selection and the mark are set just before the table, so the two -1 results show that
  // ListSetTable resets them and not that they were never there.
  ListSetSortMark(WINDOWMAIN, kList, 0, true);
  SetTable(5);
  EXPECT_EQ(ListGetRowSelected(WINDOWMAIN, kList), -1);
  EXPECT_EQ(list_->GetSortIndicator(), -1);
  while (ListTakeProgramSelection()) {
  }
}

// The table has columns 0 to 2, so a mark on column 3 shows no arrow, just as -1 does. Both of
// these cases follow one that shows an arrow, so they also prove that the old arrow is removed and
// not merely left in place.
TEST_F(TableTest, SortMarkOnAColumnAndNone) {
  SetTable(10);
  struct Case {
    int column;
    bool ascending;
    int shown;  // the column with the arrow
  } cases[] = {{1, true, 1}, {2, false, 2}, {-1, true, -1}, {0, false, 0}, {3, true, -1}};
  for (const Case& c : cases) {
    ListSetSortMark(WINDOWMAIN, kList, c.column, c.ascending);
    EXPECT_EQ(list_->GetSortIndicator(), c.shown) << c.column;
    if (c.shown >= 0) {
      EXPECT_EQ(list_->IsAscendingSortIndicator(), c.ascending) << c.column;
    }
  }
  LogWatch log;
  // No control has id 6999. Each of the three table calls must log that and return, without using
  // the empty columns or the null source.
  ListSetTable(WINDOWMAIN, 6999, {}, 1, nullptr);
  ListSetRowCount(WINDOWMAIN, 6999, 1);
  ListSetSortMark(WINDOWMAIN, 6999, 0, true);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"ListSetTable nocb window=0 item=6999",
                                                      "ListSetRowCount nocb window=0 item=6999",
                                                      "ListSetSortMark nocb window=0 item=6999"}));
}

// ---- Focus and images -----------------------------------------------------------------------
TEST(Focus, ControlTakesTheFocus) {
  TestWindow window;
  auto* edit = new wxTextCtrl(window.panel(), kEdit, "", wxPoint(8, 120), wxSize(200, 24));
  auto* other = new wxTextCtrl(window.panel(), kEdit + 1, "", wxPoint(8, 150), wxSize(200, 24));
  window.Show();
  // The focus first goes to the other field, so that its later arrival at the edit field can only
  // come from ControlSetFocus and not from the window being shown.
  other->SetFocus();
  ASSERT_TRUE(gui::PumpUntil([other] { return wxWindow::FindFocus() == other; }));
  ControlSetFocus(WINDOWMAIN, kEdit);
  EXPECT_TRUE(gui::PumpUntil([edit] { return wxWindow::FindFocus() == edit; }));
  LogWatch log;
  ControlSetFocus(WINDOWMAIN, 6999);
  EXPECT_TRUE(log.Contains("ControlSetFocus nocb window=0 item=6999"));
}

// A picture is scaled to the 64 x 64 box with its proportions kept, up as well as down: 40 x 20
// grows by 1.6 to 64 x 32, 30 x 60 becomes 32 x 64 and 8 x 8 fills the box. Anything that can't be
// loaded leaves the box empty.
TEST(Images, PicturesFitTheBoxAndAnythingElseShowsNothing) {
  TestWindow window;
  constexpr int kCover = 6303;
  auto* cover = new CoverImage(window.panel(), kCover, wxPoint(10, 10), wxSize(64, 64));
  window.Show();
  const std::string dir = gui::OutputDir();
  // A wide red PNG, a tall blue JPEG, a picture smaller than the box and a file that is
  // not a picture.
  wxImage wide(40, 20), tall(30, 60), small(8, 8);
  wide.SetRGB(wxRect(0, 0, 40, 20), 255, 0, 0);
  tall.SetRGB(wxRect(0, 0, 30, 60), 0, 0, 255);
  small.SetRGB(wxRect(0, 0, 8, 8), 0, 255, 0);
  // Image handlers are registered for the whole process, so the JPEG one is added only if it isn't
  // there yet. Without it the blue picture could not be saved.
  if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
  ASSERT_TRUE(wide.SaveFile(dir + "/cover_wide.png", wxBITMAP_TYPE_PNG));
  ASSERT_TRUE(tall.SaveFile(dir + "/cover_tall.jpg", wxBITMAP_TYPE_JPEG));
  ASSERT_TRUE(small.SaveFile(dir + "/cover_small.png", wxBITMAP_TYPE_PNG));
  {
    // The inner block closes the stream, so the text is on disk before the cover tries to read it.
    std::ofstream out(dir + "/cover_bad.jpg");
    out << "not a picture";
  }
  // The order matters: each case that shows nothing comes right after one that shows a picture, so
  // a failed load must also clear the picture before it.
  struct Case {
    std::string path;  // "-": null
    wxSize shown;      // 0 x 0: nothing
    wxColour middle;   // the colour at the box's centre, when shown
  } cases[] = {
      {dir + "/cover_wide.png", wxSize(64, 32), *wxRED},
      {dir + "/cover_missing.png", wxSize(0, 0), {}},
      {dir + "/cover_tall.jpg", wxSize(32, 64), *wxBLUE},
      {dir + "/cover_bad.jpg", wxSize(0, 0), {}},
      {dir + "/cover_small.png", wxSize(64, 64), *wxGREEN},
      {"", wxSize(0, 0), {}},
      {dir + "/cover_wide.png", wxSize(64, 32), *wxRED},
      {"-", wxSize(0, 0), {}},
  };
  LogWatch log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A std::string can't hold null, so "-" stands for it in the table.
    ImageSetFile(WINDOWMAIN, kCover, c.path == "-" ? nullptr : c.path.c_str());
    EXPECT_EQ(cover->HasPicture(), c.shown != wxSize(0, 0));
    EXPECT_EQ(cover->PictureSize(), c.shown);
    gui::Settle();
    // The cover stands at (10, 10) and is 64 pixels wide and high, so its centre is at (42, 42). A
    // scaled picture of either shape covers that point when it is centred in the box.
    const wxColour middle = gui::Pixel(gui::Capture(window.frame()), 10 + 32, 10 + 32);
    if (c.shown != wxSize(0, 0)) {
      // JPEG is lossy: near the colour is enough.
      EXPECT_NEAR(middle.Red(), c.middle.Red(), 24);
      EXPECT_NEAR(middle.Green(), c.middle.Green(), 24);
      EXPECT_NEAR(middle.Blue(), c.middle.Blue(), 24);
    } else {
      // With no picture the cover must blend into the panel, so the panel's own background is
      // expected.
      EXPECT_EQ(middle, window.panel()->GetBackgroundColour());
    }
  }
  EXPECT_TRUE(log.Messages().empty()) << "a missing or broken cover is no fault";
  ImageSetFile(WINDOWMAIN, 6999, "");
  EXPECT_TRUE(log.Contains("ImageSetFile nocb window=0 item=6999"));
}

// ---- Choosers and sliders ---------------------------------------------------------------------
TEST(Choosers, AppendSelectClear) {
  TestWindow window;
  auto* combo = new wxComboBox(window.panel(), kCombo, "", wxPoint(5, 5), wxSize(85, 20), 0,
                               nullptr, wxCB_READONLY);
  // The null is not an end mark: the loop passes it on as a third choice, which must arrive as an
  // empty entry and not be skipped, or the later indexes would shift.
  const char* choices[] = {"Sound", "ogg file", nullptr};
  for (const char* choice : choices) PopupButtonAppend(WINDOWMAIN, kCombo, choice);
  ASSERT_EQ(combo->GetCount(), 3u);
  EXPECT_EQ(combo->GetString(2), "");
  PopupButtonSetValue(WINDOWMAIN, kCombo, 1);
  EXPECT_EQ(combo->GetSelection(), 1);
  LogWatch log;
  // Three entries have the indexes 0 to 2, so 3 is refused: the selection stays at 1 and the bad
  // index is logged.
  PopupButtonSetValue(WINDOWMAIN, kCombo, 3);
  EXPECT_EQ(combo->GetSelection(), 1);
  EXPECT_TRUE(log.Contains("PopupButtonSetValue bad index 3 window=0 item=6085"));
  PopupButtonDisable(WINDOWMAIN, kCombo);
  EXPECT_FALSE(combo->IsEnabled());
  PopupButtonEnable(WINDOWMAIN, kCombo);
  EXPECT_TRUE(combo->IsEnabled());
  PopupButtonClear(WINDOWMAIN, kCombo);
  EXPECT_EQ(combo->GetCount(), 0u);
}

// The Slider and HSlider calls are two sets of names for one class of control, so a value set
// through one is read through the other. The slider runs from 0 to 64, so 65 is held at 64. An id
// without a slider reads as 0 and is logged.
TEST(Sliders, BothFamiliesReachTheSameSlider) {
  TestWindow window;
  auto* s = new ImageSlider(window.panel(), 6149, 0, 0, 64, wxPoint(97, 145), wxSize(20, 102),
                            wxSL_VERTICAL);
  SliderSetValue(WINDOWMAIN, 6149, 40);
  EXPECT_EQ(HSliderGetValue(WINDOWMAIN, 6149), 40);
  HSliderSetValue(WINDOWMAIN, 6149, 65);
  EXPECT_EQ(SliderGetValue(WINDOWMAIN, 6149), 64);
  SliderDisable(WINDOWMAIN, 6149);
  EXPECT_FALSE(s->IsEnabled());
  LogWatch log;
  EXPECT_EQ(SliderGetValue(WINDOWMAIN, 6150), 0);
  EXPECT_TRUE(log.Contains("SliderGetValue nocb window=0 item=6150"));
}

// ---- Windows ------------------------------------------------------------------------------------
TEST(Windows, GeometryTitleAndShown) {
  TestWindow window(WINDOWFX, wxSize(300, 200));
  EXPECT_EQ(WindowIsShown(WINDOWFX), 0);
  WindowShow(WINDOWFX);
  EXPECT_EQ(WindowIsShown(WINDOWFX), 1);
  WindowSetTitle(WINDOWFX, "Sonivar Effects");
  EXPECT_EQ(window.frame()->GetTitle(), "Sonivar Effects");
  WindowMove(WINDOWFX, 40, 30);
  WindowSetSize(WINDOWFX, 320, 210);
  // A window manager may apply a new size only after a while, so events are pumped until the frame
  // has it. A timeout isn't checked here; the size comparison below would then fail.
  gui::PumpUntil([&] { return window.frame()->GetSize() == wxSize(320, 210); });
  int x = 0, y = 0, w = 0, h = 0;
  EXPECT_EQ(WindowGetCoordinates(WINDOWFX, &x, &y, &w, &h), 0);
  EXPECT_EQ(wxPoint(x, y), wxPoint(40, 30));
  EXPECT_EQ(wxSize(w, h), wxSize(320, 210));

  LogWatch log;
  // WindowGetCoordinates gives 0 on success and 1 on failure. One null pointer among the four is
  // enough to fail, and so is an empty slot, each with its own log text.
  EXPECT_EQ(WindowGetCoordinates(WINDOWFX, &x, nullptr, &w, &h), 1);
  EXPECT_EQ(WindowGetCoordinates(WINDOWLOG, &x, &y, &w, &h), 1);
  WindowMove(WINDOWLOG, 1, 1);
  WindowSetSize(WINDOWLOG, 1, 1);  // an empty slot: nothing, not even a log line
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                "WindowGetCoordinates bad pos or size parameter",
                                "WindowGetCoordinates no window window=9 item=0",
                                "WindowMove no window window=9 item=0"}));
}

// WindowClose only asks: the frame gets a close event it may veto, and after the veto it is still
// registered. WindowDestroy doesn't ask, so the number of close events stays at 1 while the slot
// counts as empty at once.
TEST(Windows, CloseSendsACloseEventAndDestroyClearsTheSlot) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "child");
  RegisterWindow(WINDOWADVANCED, frame);
  int closes = 0;
  bool canveto = false;
  frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) {
    ++closes;
    canveto = e.CanVeto();
    e.Veto();  // this window refuses; its own handler decides
  });
  WindowClose(WINDOWADVANCED);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(canveto);  // not forced
  EXPECT_TRUE(WindowExists(WINDOWADVANCED));
  WindowDestroy(WINDOWADVANCED);
  EXPECT_FALSE(WindowExists(WINDOWADVANCED));
  WindowClose(WINDOWADVANCED);  // nothing there any more
  EXPECT_EQ(closes, 1);
  // Gives the queued deletion time to run while closes and canveto, which the frame's handler
  // refers to, still exist.
  gui::PumpFor(20);
}

// The width is both stored and returned. With a null height pointer the width is still stored and
// returned, and the null is logged. The test needs a display of 1280 x 1024.
TEST(Windows, DisplaySize) {
  int w = 0, h = 0;
  EXPECT_EQ(DisplayGetSize(&w, &h), 1280);
  EXPECT_EQ(h, 1024);
  LogWatch log;
  w = 0;
  EXPECT_EQ(DisplayGetSize(&w, nullptr), 1280);
  EXPECT_EQ(w, 1280);
  EXPECT_TRUE(log.Contains("DisplayGetSize null x or y parameter"));
}

// A maker gives 0 when its window is ready and 1 when it refuses: with no main window, with its
// slot already filled, or, for the file-output window, while g_sets.output is 0. The log watch
// spans the whole test, so the four refusals must be the only lines and in this order.
TEST(Windows, MakersCheckTheMainWindowAndTheirSlot) {
  LogWatch log;
  EXPECT_EQ(ListWindowMake(), 1);
  {
    TestWindow main(WINDOWMAIN);
    EXPECT_EQ(FileOutWindowMake(), 1);
    TestWindow list(WINDOWLIST);
    EXPECT_EQ(ListWindowMake(), 1);
    auto* made = new wxFrame(nullptr, wxID_ANY, "made");
    // The shared last step of the makers: it puts the frame into its slot and gives it an icon.
    // From then on the frame is reached through the slot, and WindowDestroy below removes it.
    EXPECT_EQ(FinishMadeWindow("PromptNumWindowMake", WINDOWPROMPTNUM, made), 0);
    EXPECT_EQ(g_windows[WINDOWPROMPTNUM], made);
    EXPECT_FALSE(made->IsShown());  // the main window is not shown
    EXPECT_TRUE(made->GetIcon().IsOk());
    WindowDestroy(WINDOWPROMPTNUM);
    // A null frame means the making failed, so the step reports it under the maker's name and
    // gives 1.
    EXPECT_EQ(FinishMadeWindow("AdvancedWindowMake", WINDOWADVANCED, nullptr), 1);
  }
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                "ListWindowMake no App window",
                                "FileOutWindowMake error WINDOWOUTCUR=10 g_sets.output=0",
                                "ListWindowMake already made",
                                "AdvancedWindowMake failed"}));
}

// ---- Menus --------------------------------------------------------------------------------------
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* bar = new wxMenuBar;
    for (const char* title : {"&File", "&Controls", "&Settings"}) {
      auto* menu = new wxMenu;
      // GetMenuCount tells how many menus are already in the bar: 0 while File is being built, 2
      // while Settings is. Open Recent is a real submenu, so the tests can check that items below
      // the top level are found.
      if (bar->GetMenuCount() == 0) {
        auto* recent = new wxMenu;
        recent->Append(MENU_RECENT_FIRST, "list one");
        menu->AppendSubMenu(recent, "Open Recent...");
        menu->Append(MENU_QUIT, "Quit");
      }
      if (bar->GetMenuCount() == 2) menu->AppendCheckItem(MENU_RANDOM, "Random");
      bar->Append(menu, title);
    }
    // The frame owns the menu bar from here on and deletes it with itself.
    window_.frame()->SetMenuBar(bar);
  }
  TestWindow window_;
};

TEST_F(MenuTest, CheckEnableAndLabels) {
  EXPECT_EQ(MenuIsChecked(MENU_SETTINGS, MENU_RANDOM), 0);
  // Any number but 0 sets the check, and it reads back as 1, not as the 5 passed in.
  MenuCheck(MENU_SETTINGS, MENU_RANDOM, 5);
  EXPECT_EQ(MenuIsChecked(MENU_SETTINGS, MENU_RANDOM), 1);
  MenuCheck(MENU_SETTINGS, MENU_RANDOM, 0);
  EXPECT_EQ(MenuIsChecked(MENU_SETTINGS, MENU_RANDOM), 0);
  MenuDisable(MENU_FILE, MENU_RECENT_FIRST);  // inside a submenu
  EXPECT_FALSE(window_.frame()->GetMenuBar()->IsEnabled(MENU_RECENT_FIRST));
  MenuEnable(MENU_FILE, MENU_RECENT_FIRST);
  EXPECT_TRUE(window_.frame()->GetMenuBar()->IsEnabled(MENU_RECENT_FIRST));

  // The shortcut after the tab is part of the label and must come back with it. As with edit
  // texts, the size includes the closing zero, so size 3 gives "Qu".
  MenuSetLabel(MENU_QUIT, "Quit\tCtrl+Q");
  char label[64];
  MenuGetLabel(MENU_QUIT, label, sizeof label);
  EXPECT_STREQ(label, "Quit\tCtrl+Q");
  MenuGetLabel(MENU_QUIT, label, 3);
  EXPECT_STREQ(label, "Qu");

  LogWatch log;
  // A wrong menu number, or an item that lives in another menu, is ignored without a log line,
  // unlike a missing control. The check of Random must stay off.
  MenuCheck(MENU_FILE, MENU_RANDOM, 1);  // not in that menu
  MenuCheck(9, MENU_RANDOM, 1);
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_EQ(MenuIsChecked(MENU_SETTINGS, MENU_RANDOM), 0);
}

TEST_F(MenuTest, RecentRefreshRunsTheFillWhileTheMainWindowExists) {
  int fills = 0;
  SetRecentMenuFill([&] { ++fills; });
  RecentMenuRefresh();
  EXPECT_EQ(fills, 1);
  // Emptying the slot by hand makes the main window count as missing while the frame lives on. It
  // is put back below, so the fixture finds the table as it left it.
  g_windows[WINDOWMAIN] = nullptr;
  RecentMenuRefresh();
  EXPECT_EQ(fills, 1);
  g_windows[WINDOWMAIN] = window_.frame();
  // The stored function refers to the local counter, so it must be removed before the test
  // returns, or a later refresh would call it with the counter gone.
  SetRecentMenuFill(nullptr);
}

// This test makes no main window, so there is no menu bar to ask. The label must still be written,
// as an empty string, or the caller would go on with the old text in its buffer.
TEST(MenuBarless, LabelIsEmptyWithoutAMenuBar) {
  char label[8] = "old";
  MenuGetLabel(MENU_QUIT, label, sizeof label);
  EXPECT_STREQ(label, "");
  EXPECT_EQ(MenuIsChecked(MENU_SETTINGS, MENU_RANDOM), 0);
}

// ---- Dialogs and message boxes --------------------------------------------------------------
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Message boxes put the global g_title in front of their captions. It is fixed for these tests
    // and restored in TearDown.
    saved_ = g_title;
    g_title = "Sonivar2";
  }
  void TearDown() override { g_title = saved_; }
  gui::ScriptedDialogs dialogs_;
  std::string saved_;
};

// The path is longer than 700 characters, so any short fixed buffer on the way would cut it. Each
// SV_FD_ flag must arrive at the dialog as its wxFD_ counterpart.
TEST_F(DialogTest, FileDialogGivesTheWholePathAndMapsItsFlags) {
  std::string longpath = "/music";
  while (longpath.size() < 700) longpath += "/a folder with a long name";
  longpath += "/song.mp3";
  dialogs_.Choose({longpath});
  std::string path;
  EXPECT_EQ(FileDialog(&path, WINDOWMAIN, "Open Song List", "/music", "a.svf", "*.svf",
                       SV_FD_OPEN | SV_FD_FILE_MUST_EXIST | SV_FD_CHANGE_DIR),
            0);
  EXPECT_EQ(path, longpath);
  ASSERT_EQ(dialogs_.Requests().size(), 1u);
  const DialogRequest& r = dialogs_.Requests()[0];
  EXPECT_EQ(r.kind, "file");
  EXPECT_EQ(r.text, "Open Song List");
  EXPECT_EQ(r.folder, "/music");
  EXPECT_EQ(r.file, "a.svf");
  EXPECT_EQ(r.wildcard, "*.svf");
  EXPECT_EQ(r.flags, wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);

  // A cancelled dialog gives 1 and leaves the caller's path untouched. The request is recorded all
  // the same, which is why it is found at index 1.
  dialogs_.Cancel();
  path = "kept";
  EXPECT_EQ(FileDialog(&path, WINDOWMAIN, "Save", "", "", "", SV_FD_SAVE | SV_FD_OVERWRITE_PROMPT), 1);
  EXPECT_EQ(path, "kept");
  EXPECT_EQ(dialogs_.Requests()[1].flags, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
}

TEST_F(DialogTest, MultipleSelectionIsSortedAndFolderChooserAnswers) {
  dialogs_.Choose({"/m/c.mp3", "/m/a.mp3", "/m/B.mp3"});
  FileDialogResult result;
  EXPECT_EQ(svFileDialog(&result, -1, "Play Song Files", "", "", "", SV_FD_OPEN), 0);
  // The order is by byte value, so the capital B comes before the small a, whatever order the
  // files were chosen in.
  EXPECT_EQ(result.paths, (std::vector<std::string>{"/m/B.mp3", "/m/a.mp3", "/m/c.mp3"}));
  EXPECT_EQ(dialogs_.Requests()[0].kind, "files");
  // The caller passed only SV_FD_OPEN; svFileDialog adds the flag for several files itself.
  EXPECT_EQ(dialogs_.Requests()[0].flags, wxFD_OPEN | wxFD_MULTIPLE);
  svFileDialogFree(&result);
  EXPECT_TRUE(result.paths.empty());

  dialogs_.Choose({"/vdisk"});
  std::string folder;
  EXPECT_EQ(DirDialog(&folder, "Virtual disk folder"), 0);
  EXPECT_EQ(folder, "/vdisk");
  EXPECT_EQ(DirDialog(&folder, "again"), 1);  // unanswered: cancelled
  EXPECT_EQ(folder, "/vdisk");
}

TEST_F(DialogTest, MessageCaptionsAndAnswers) {
  dialogs_.Answer(SV_YES);
  EXPECT_EQ(ShowMessage("Save the list?", "Save", SV_YES), SV_YES);
  // A closed box must not count as consent, so Cancel reaches the caller as SV_NO.
  dialogs_.Answer(SV_CANCEL);  // the box was closed
  EXPECT_EQ(ShowMessage("Save the list?", "Save", SV_YES_NO), SV_NO);
  ShowWarning("Disk full");
  const auto& r = dialogs_.Requests();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].caption, "Sonivar2 : Save");
  EXPECT_EQ(r[0].flags & SV_YES_NO, SV_YES_NO);  // asking Yes shows No as well
  EXPECT_EQ(r[2].kind, "message");
  EXPECT_EQ(r[2].text, "Disk full");
  // ShowWarning has no title of its own, so the caption ends right after the separator.
  EXPECT_EQ(r[2].caption, "Sonivar2 : ");
  EXPECT_EQ(r[2].flags, SV_OK | SV_ICON_EXCLAMATION);
}

// A call from another thread only queues the box and returns SV_NO at once, so its result is no
// answer from the user. It must not wait: join holds up the GUI thread here, and a call waiting
// for that thread would never end. The box appears only once events are pumped.
TEST_F(DialogTest, MessageFromAnotherThreadIsShownLaterOnTheGuiThread) {
  int answer = 0;
  std::thread other([&] { answer = ShowMessage("from the play thread", "Play", SV_OK); });
  other.join();
  EXPECT_EQ(answer, SV_NO);
  EXPECT_TRUE(dialogs_.Requests().empty());
  EXPECT_TRUE(gui::PumpUntil([&] { return !dialogs_.Requests().empty(); }));
  EXPECT_EQ(dialogs_.Requests()[0].text, "from the play thread");
}

}  // namespace
