// The List window on the real toolkit: its controls in their places, its rectangle in
// both size sets and when the main window moves, the column width of each view, a
// double-click and Enter playing the chosen song, closing, a long list, and a picture
// of each view.
#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "engine/list_commands.h"
#include "engine/list_views.h"
#include "core/player_state.h"
#include "engine/settings_commands.h"
#include "engine/song_buffer.h"
#include "engine/transport_settings.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "settings/window_sizes.h"
#include "songlist/song_columns.h"
#include "songlist/open_list.h"
#include "ui/access/wx_windows.h"
#include "ui/controls/check_button.h"
#include "ui/controls/cover_image.h"
#include "ui/controls/focus_holder.h"
#include "ui/controls/push_button.h"
#include "ui/controls/row_list.h"
#include "ui/windows/list_window.h"

namespace {

using app_test::Home;
using app_test::StartedProgram;

// The started program with a list of three songs opened (nothing plays) and the List
// window, which the factory settings remember as open.
class ListWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program_.ok());
    for (int i = 0; i < 3; ++i) {
      songs_.push_back(home_.Path("song" + std::to_string(i) + ".wav"));
      app_test::WriteWav(songs_.back(), (i == 0 ? 8 : 20) * app_test::kRate, i + 1);
    }
    // The one-column song list: the lists of these tests have the columns view off.
    SongColumnSettings off;
    off.columns = false;
    for (const char* name : {"three", "big"})
      ASSERT_EQ(SaveSongColumns(g_settingsdir + "/" + name + ".svc", off), 0);
    list_ = home_.Path("three.svf");
    std::ofstream out(list_);
    for (const std::string& s : songs_) out << s << "\n";
    out.close();
    ASSERT_EQ(ChangeSongList(list_.c_str()), 0);
    ASSERT_NE(Frame(), nullptr);
    ASSERT_TRUE(gui::PumpUntil([] { return WindowIsShown(WINDOWLIST) == 1; }));
  }
  static ListFrame* Frame() { return dynamic_cast<ListFrame*>(LiveWindow(WINDOWLIST)); }
  static RowList* Rows() { return Frame()->List(); }
  static wxWindow* Control(int id) { return wxWindow::FindWindowById(id, Frame()); }
  static wxRect Rect(int window) {
    int x, y, w, h;
    EXPECT_EQ(WindowGetCoordinates(window, &x, &y, &w, &h), 0);
    return {x, y, w, h};
  }
  static std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (long i = 0; i < Rows()->RowCount(); ++i) texts.push_back(Rows()->RowText(i).utf8_string());
    return texts;
  }
  // The text of a cell as the list shows it.
  static std::string Cell(long row, int column) {
    return Rows()->GetItemText(row, column).utf8_string();
  }
  // The Columns check clicked on: the song list as a table of its three songs, their
  // names read.
  static void ShowColumns() {
    auto* check = dynamic_cast<CheckButton*>(Control(ID_SHOWCOLUMNS));
    ASSERT_NE(check, nullptr);
    ASSERT_FALSE(check->GetValue());
    gui::Click(check, 5, 5);
    ASSERT_TRUE(check->GetValue());
    ASSERT_TRUE(Rows()->IsTable());
    ASSERT_EQ(Rows()->GetItemCount(), 3);
    ASSERT_TRUE(gui::PumpUntil([] { return Cell(2, 1) == "song2.wav"; }, 10000));
  }
  // The user drags the edge of column to width: the toolkit sets the width, then
  // reports the end of the drag; what follows the drag has run.
  static void DragColumn(int column, int width) {
    Rows()->SetColumnWidth(column, width);
    wxListEvent drag(wxEVT_LIST_COL_END_DRAG, ID_LISTCTRL);
    drag.SetEventObject(Rows());
    drag.m_col = column;
    Rows()->GetEventHandler()->ProcessEvent(drag);
    gui::PumpFor(100);
  }
  // The focus holder inside the window, or null.
  static FocusHolder* HolderIn(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
      if (auto* h = dynamic_cast<FocusHolder*>(child)) return h;
      if (FocusHolder* inner = HolderIn(child)) return inner;
    }
    return nullptr;
  }
  // A double-click on row with the real pointer.
  static void DoubleClickRow(long row) {
    wxRect r;
    ASSERT_TRUE(Rows()->GetItemRect(row, r));
    wxUIActionSimulator sim;
    sim.MouseMove(Rows()->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2)));
    gui::PumpFor(50);
    sim.MouseDblClick();
  }
  // The user selects row (not the program: no selection is counted).
  static void UserSelects(long row) {
    Rows()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }

  Home home_;
  StartedProgram program_;
  std::vector<std::string> songs_;
  std::string list_;
};

TEST_F(ListWindow, EveryControlInItsPlace) {
  struct Expected {
    int id;
    char kind;  // P push button, C check
    int x, y, w, h;
    const char* text;  // a check's label, a push button's tooltip
  };
  const Expected table[] = {
      {6063, 'P', 2, 21, 50, 48, "Player Info"},   {6062, 'P', 52, 21, 50, 48, "Song List"},
      {6061, 'P', 102, 21, 50, 48, "Songs Loaded"}, {6064, 'P', 152, 21, 50, 48, "Song Info"},
      {6052, 'C', 206, 24, 80, 12, "Show index"}, {6053, 'C', 206, 40, 80, 12, "Show dir"},
      {6054, 'C', 206, 56, 80, 12, "Show path"},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.id);
    wxWindow* c = Control(e.id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetPosition(), wxPoint(e.x, e.y));
    if (e.kind == 'P') {
      EXPECT_NE(dynamic_cast<PushButton*>(c), nullptr);
      EXPECT_EQ(c->GetSize(), wxSize(e.w, e.h));
      EXPECT_EQ(c->GetToolTipText(), e.text);
    } else {
      auto* check = dynamic_cast<CheckButton*>(c);
      ASSERT_NE(check, nullptr);
      EXPECT_EQ(check->GetCreationSize(), wxSize(e.w, e.h));
      EXPECT_FALSE(check->IsAlert());
      EXPECT_EQ(check->GetDescriptor(), e.text);
    }
  }
  // The Songs Loaded button's state note follows the view's name.
  auto* loaded = dynamic_cast<PushButton*>(Control(ID_VIEWLOADED));
  ASSERT_NE(loaded, nullptr);
  SetBufferMode(kBufferDirect);
  EXPECT_EQ(loaded->GetToolTipText(), "Songs Loaded (Direct)");
  EXPECT_EQ(loaded->GetLabel(), "(Direct)");
  SetBufferMode(kBufferMemory);
  EXPECT_EQ(loaded->GetToolTipText(), "Songs Loaded");
  EXPECT_EQ(loaded->GetLabel(), "Load");
  // The list fills the window below the buttons, one column, one row selectable.
  const wxSize client = Frame()->GetClientSize();
  EXPECT_EQ(Rows()->GetId(), ID_LISTCTRL);
  EXPECT_EQ(Rows()->GetPosition(), wxPoint(0, 71));
  EXPECT_EQ(Rows()->GetSize(), wxSize(client.x, client.y - 71));
  EXPECT_EQ(Rows()->GetColumnCount(), 1);
  EXPECT_TRUE(Rows()->HasFlag(wxLC_REPORT) && Rows()->HasFlag(wxLC_SINGLE_SEL));
  EXPECT_EQ(Frame()->GetTitle(), "Sonivar Songs Loaded");
  EXPECT_EQ(Frame()->GetName(), "frame");
  // The checks show the view flags of the factory settings: index and path.
  EXPECT_TRUE(dynamic_cast<CheckButton*>(Control(ID_SHOWINDEX))->GetValue());
  EXPECT_FALSE(dynamic_cast<CheckButton*>(Control(ID_SHOWDIR))->GetValue());
  EXPECT_TRUE(dynamic_cast<CheckButton*>(Control(ID_SHOWPATH))->GetValue());
  bool holder = false;
  for (wxWindow* child : Control(ID_LISTCTRL)->GetParent()->GetChildren())
    if (auto* h = dynamic_cast<FocusHolder*>(child)) holder = h->GetPosition() == wxPoint(2, 21);
  EXPECT_TRUE(holder);
}

// The search field, the List order button, the Columns check, the current song's names
// and cover: in the top area beside the view buttons and checks, clear of each other at
// the factory width and when the window widens, the cover at the right edge.
TEST_F(ListWindow, TopAreaHoldsTheSearchColumnsControlsAndCover) {
  auto* search = dynamic_cast<wxTextCtrl*>(Control(ID_LISTSEARCH));
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search, Frame()->SearchField());
  EXPECT_TRUE(search->HasFlag(wxTE_PROCESS_ENTER));
  EXPECT_EQ(search->GetHint(), "Search");
  auto* order = dynamic_cast<PushButton*>(Control(ID_LISTORDER));
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->GetToolTipText(), "List order");
  auto* columns = dynamic_cast<CheckButton*>(Control(ID_SHOWCOLUMNS));
  ASSERT_NE(columns, nullptr);
  EXPECT_EQ(columns->GetDescriptor(), "Columns");
  auto* cover = dynamic_cast<CoverImage*>(Control(ID_LISTCOVER));
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover->GetSize(), wxSize(64, 64));
  EXPECT_FALSE(cover->HasPicture());
  ASSERT_NE(dynamic_cast<wxStaticText*>(Control(ID_LISTNOWTEXT)), nullptr);

  for (int widen : {0, 250}) {
    SCOPED_TRACE(widen);
    WindowSetSize(WINDOWLIST, 450 + widen, g_sets.listh[0]);
    const int width = 450 + widen;
    ASSERT_TRUE(gui::PumpUntil([width] { return Frame()->GetSize().x == width; }));
    gui::PumpFor(50);
    const wxSize client = Frame()->GetClientSize();
    EXPECT_EQ(cover->GetPosition(), wxPoint(client.x - 66, 3));
    // Every control of the top area (a check with its label) stays within it and
    // clear of the others.
    std::vector<std::pair<int, wxRect>> rects;
    for (int id : {ID_VIEWPLAYERINFO, ID_VIEWSONGLIST, ID_VIEWLOADED, ID_VIEWSONGINFO, ID_SHOWINDEX,
                   ID_SHOWDIR, ID_SHOWPATH, ID_SHOWCOLUMNS, ID_LISTORDER, ID_LISTSEARCH,
                   ID_LISTCOVER, ID_LISTNOWTEXT}) {
      wxRect r = Control(id)->GetRect();
      if (auto* check = dynamic_cast<CheckButton*>(Control(id)))
        r.Union(check->GetLabelControl()->GetRect());
      EXPECT_GE(r.x, 0) << id;
      EXPECT_GE(r.y, 0) << id;
      EXPECT_LE(r.GetRight(), client.x - 1) << id;
      EXPECT_LE(r.GetBottom(), 70) << id;
      for (const auto& [other, o] : rects) EXPECT_FALSE(r.Intersects(o)) << id << " and " << other;
      rects.emplace_back(id, r);
    }
    EXPECT_GE(search->GetSize().x, 80);
  }
  EXPECT_GE(search->GetSize().x, 300) << "the field takes the room the window gains";
}

TEST_F(ListWindow, SearchFieldKeepsTypedKeysAndClicksElsewhereGiveThemBack) {
  wxTextCtrl* search = Frame()->SearchField();
  auto focused = [](wxWindow* w) {
    return gui::PumpUntil([w] { return wxWindow::FindFocus() == w; });
  };
  // A click into the field while the list has the focus leaves it where the toolkit
  // puts it: the focus holder does not take it.
  Rows()->SetFocus();
  ASSERT_TRUE(focused(Rows()));
  gui::Click(search, 5, 5);
  gui::PumpFor(100);
  EXPECT_EQ(wxWindow::FindFocus(), Rows());

  search->SetFocus();
  ASSERT_TRUE(focused(search));
  const int random = g_sets.random;
  EXPECT_TRUE(gui::TypeChar(search, 's', 's')) << "the field keeps a command's key";
  EXPECT_EQ(g_sets.random, random);
  // Typed on the keyboard, command keys and all, the characters land in the field.
  wxUIActionSimulator sim;
  sim.Text("sx");
  EXPECT_TRUE(gui::PumpUntil([search] { return search->GetValue() == "sx"; }, 10000))
      << search->GetValue();
  EXPECT_EQ(g_sets.random, random);
  // A click elsewhere in the window while the field has the focus gives the keys back
  // to the commands.
  gui::Click(Rows()->GetParent(), 300, 10);
  FocusHolder* holder = HolderIn(Frame());
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(focused(holder));
  EXPECT_FALSE(gui::TypeChar(holder, 's', 's'));
  EXPECT_NE(g_sets.random, random);
  SetRandom(random);
}

// A table set into the window's list keeps its columns' widths when the window is
// resized or a column is dragged; the one-column widths stored for the views stay.
TEST_F(ListWindow, TableKeepsItsColumnWidths) {
  SwitchListView(kListViewSongList);
  const int stored = g_sets.listcolumns[0][1];
  ListSetTable(WINDOWLIST, ID_LISTCTRL, {{"#", 40, true}, {"Title", 120, false}}, 3,
               [](int row, int column) { return std::to_string(row * 10 + column); });
  ASSERT_TRUE(Rows()->IsTable());
  WindowSetSize(WINDOWLIST, g_sets.listw[0] + 100, g_sets.listh[0]);
  EXPECT_TRUE(gui::PumpUntil([] { return Frame()->GetSize().x == g_sets.listw[0]; }));
  gui::PumpFor(50);
  EXPECT_EQ(Rows()->GetColumnWidth(0), 40);
  EXPECT_EQ(Rows()->GetColumnWidth(1), 120);
  ListWindowRefresh(0);
  EXPECT_EQ(Rows()->GetColumnWidth(0), 40);
  DragColumn(1, 77);
  EXPECT_EQ(Rows()->GetColumnWidth(1), 77);
  EXPECT_EQ(g_sets.listcolumns[0][1], stored);
  // The list of texts again: its one column follows the window once more.
  ListClear(WINDOWLIST, ID_LISTCTRL);
  WindowSetSize(WINDOWLIST, g_sets.listw[0] - 100, g_sets.listh[0]);
  EXPECT_TRUE(gui::PumpUntil([] { return Rows()->GetColumnWidth(0) == g_sets.listw[0] - 20; }));
}

// Ctrl+F in the main or List window, whatever has the focus there, takes the user to
// the search field of the song list (the List window made when it is closed); it does
// not reach the key commands or the controls.
TEST_F(ListWindow, CtrlFIsTakenInTheMainAndListWindows) {
  auto hook = [](wxWindow* w, int code, int modifiers) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = code;
    key.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    key.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    key.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(key);
    return key.GetSkipped();
  };
  wxWindow* inmain = HolderIn(LiveWindow(WINDOWMAIN));
  ASSERT_NE(inmain, nullptr);
  WindowClose(WINDOWLIST);
  ASSERT_TRUE(gui::PumpUntil([] { return g_windows[WINDOWLIST] == nullptr; }));
  const int effects = g_sets.effectflags;  // 'F' is the Effects command's key
  EXPECT_FALSE(hook(inmain, 'F', wxMOD_CONTROL));
  ASSERT_TRUE(gui::PumpUntil([] { return Frame() != nullptr && WindowIsShown(WINDOWLIST) == 1; }));
  EXPECT_EQ(CurrentListView(), kListViewSongList);
  EXPECT_TRUE(gui::PumpUntil([] { return wxWindow::FindFocus() == Frame()->SearchField(); }));
  EXPECT_EQ(g_sets.effectflags, effects);
  for (wxWindow* w : {inmain, static_cast<wxWindow*>(Rows()),
                      static_cast<wxWindow*>(Frame()->SearchField())}) {
    EXPECT_FALSE(hook(w, 'F', wxMOD_CONTROL)) << w->GetName();
    EXPECT_TRUE(hook(w, 'F', wxMOD_NONE)) << w->GetName();
    EXPECT_TRUE(hook(w, 'F', wxMOD_CONTROL | wxMOD_SHIFT)) << w->GetName();
    EXPECT_TRUE(hook(w, 'G', wxMOD_CONTROL)) << w->GetName();
  }
}

// The columns view end to end: the Columns check makes the song list a table; typing
// in the search field filters its rows, Enter plays the first row shown, Escape clears
// the search.
TEST_F(ListWindow, SearchFiltersEnterPlaysEscapeClears) {
  SwitchListView(kListViewSongList);
  ShowColumns();
  wxTextCtrl* search = Frame()->SearchField();
  search->SetFocus();
  ASSERT_TRUE(gui::PumpUntil([search] { return wxWindow::FindFocus() == search; }));
  wxUIActionSimulator sim;
  sim.Text("ng1");
  EXPECT_TRUE(gui::PumpUntil([] { return Rows()->GetItemCount() == 1; }, 10000));
  EXPECT_EQ(search->GetValue(), "ng1");
  EXPECT_EQ(Cell(0, 1), "song1.wav");
  sim.Char(WXK_RETURN);
  EXPECT_TRUE(gui::PumpUntil([] { return g_playing.load() != 0 && g_cursong == 1; }, 10000));
  sim.Char(WXK_ESCAPE);
  EXPECT_TRUE(gui::PumpUntil([search] {
    return search->GetValue().empty() && Rows()->GetItemCount() == 3;
  }, 10000));
  EXPECT_EQ(Cell(2, 1), "song2.wav");
  EXPECT_TRUE(Frame()->IsShown()) << "Escape in the field does not close the window";
}

// A click on a column's header sorts by it, a second click reverses the order, the List
// order button puts the list's order back; the header's menu shows and hides columns;
// a column dragged wider keeps its width when the view is shown again.
TEST_F(ListWindow, HeaderSortsItsMenuChoosesColumnsAndWidthsStay) {
  SwitchListView(kListViewSongList);
  ShowColumns();
  auto titles = [] {
    std::vector<std::string> t;
    for (long r = 0; r < Rows()->GetItemCount(); ++r) t.push_back(Cell(r, 1));
    return t;
  };
  const std::vector<std::string> order = {"song0.wav", "song1.wav", "song2.wav"};
  const std::vector<std::string> reversed = {"song2.wav", "song1.wav", "song0.wav"};
  // The real pointer on the Title header (the second column) twice.
  wxUIActionSimulator sim;
  sim.MouseMove(Rows()->ClientToScreen(wxPoint(Rows()->GetColumnWidth(0) + 20, 8)));
  gui::PumpFor(50);
  sim.MouseClick();
  EXPECT_TRUE(gui::PumpUntil([] { return Rows()->GetSortIndicator() == 1; }, 10000));
  EXPECT_TRUE(Rows()->IsAscendingSortIndicator());
  EXPECT_EQ(titles(), order);
  gui::PumpFor(600);  // not a double-click
  sim.MouseClick();
  EXPECT_TRUE(gui::PumpUntil([] { return !Rows()->IsAscendingSortIndicator(); }, 10000));
  EXPECT_EQ(titles(), reversed);
  gui::Click(Control(ID_LISTORDER), 5, 5);
  EXPECT_EQ(Rows()->GetSortIndicator(), -1);
  EXPECT_EQ(titles(), order);

  std::unique_ptr<wxMenu> menu = Frame()->MakeColumnMenu();
  ASSERT_GE(menu->GetMenuItemCount(), 3u);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "List order");
  const int artist = menu->FindItem("Artist");
  ASSERT_NE(artist, wxNOT_FOUND);
  EXPECT_TRUE(menu->FindItem(artist)->IsChecked());
  const int before = Rows()->GetColumnCount();
  Frame()->ColumnMenuChosen(artist);
  EXPECT_EQ(Rows()->GetColumnCount(), before - 1);
  menu = Frame()->MakeColumnMenu();
  EXPECT_FALSE(menu->FindItem(menu->FindItem("Artist"))->IsChecked());

  DragColumn(1, 177);
  SwitchListView(kListViewPlayerInfo);
  SwitchListView(kListViewSongList);
  ASSERT_TRUE(Rows()->IsTable());
  EXPECT_EQ(Rows()->GetColumnWidth(1), 177);
  gui::Settle();
  const std::string path = gui::SavePng(gui::Capture(Frame()), "list_window_columns.png");
  EXPECT_FALSE(path.empty());
  std::printf("List window picture: %s\n", path.c_str());
}

TEST_F(ListWindow, StandsAtItsRectangleOfEachSizeSetAndFollowsTheMainWindow) {
  g_sets.listx[1] = 420, g_sets.listy[1] = 80, g_sets.listw[1] = 380, g_sets.listh[1] = 300;
  const wxRect first(g_sets.listx[0], g_sets.listy[0], g_sets.listw[0], g_sets.listh[0]);
  EXPECT_EQ(Rect(WINDOWLIST), first);
  OnMenuAltSizes(1);
  EXPECT_TRUE(gui::PumpUntil([] { return Rect(WINDOWLIST) == wxRect(420, 80, 380, 300); }));
  OnMenuAltSizes(0);
  EXPECT_TRUE(gui::PumpUntil([first] { return Rect(WINDOWLIST) == first; }));

  // The main window moves by 20, 10: the List window goes along and keeps its place.
  const wxRect main = Rect(WINDOWMAIN);
  MainWindowMoved(main.x + 20, main.y + 10, main.width, main.height);
  const wxRect moved(first.x + 20, first.y + 10, first.width, first.height);
  EXPECT_TRUE(gui::PumpUntil([moved] { return Rect(WINDOWLIST) == moved; }));
  EXPECT_EQ(g_sets.listx[0], moved.x);
  EXPECT_EQ(g_sets.listy[0], moved.y);

  // Closing keeps the rectangle and unticks the window everywhere.
  WindowClose(WINDOWLIST);
  EXPECT_TRUE(gui::PumpUntil([] { return g_windows[WINDOWLIST] == nullptr; }));
  EXPECT_EQ(wxRect(g_sets.listx[0], g_sets.listy[0], g_sets.listw[0], g_sets.listh[0]), moved);
  EXPECT_EQ(g_sets.listflags & kListWindowShown, 0);
  EXPECT_EQ(CheckBoxGetValue(WINDOWMAIN, ID_LISTWINDOW), 0);
  EXPECT_EQ(MenuIsChecked(MENU_SHOW, MENU_SHOWLISTS), 0);
}

TEST_F(ListWindow, EachViewHasItsColumnWidth) {
  const int widths[] = {470, 480, 490, 500};
  for (int v = 0; v < 4; ++v) g_sets.listcolumns[0][v] = widths[v];
  const int32_t views[] = {kListViewPlayerInfo, kListViewSongList, kListViewLoaded,
                           kListViewSongInfo};
  for (int v = 0; v < 4; ++v) {
    SwitchListView(views[v]);
    EXPECT_EQ(Rows()->GetColumnWidth(0), widths[v]) << v;
  }
  // A column dragged narrower than the window keeps the window's width less 20.
  SwitchListView(kListViewSongList);
  Rows()->SetColumnWidth(0, 60);
  wxListEvent drag(wxEVT_LIST_COL_END_DRAG, ID_LISTCTRL);
  drag.SetEventObject(Rows());
  Rows()->GetEventHandler()->ProcessEvent(drag);
  const int least = g_sets.listw[0] - 20;
  EXPECT_TRUE(gui::PumpUntil([least] { return g_sets.listcolumns[0][1] == least; }));
  EXPECT_EQ(g_sets.listcolumns[0][0], widths[0]);
  // Widening the window widens the column of the view shown.
  WindowSetSize(WINDOWLIST, g_sets.listw[0] + 100, g_sets.listh[0]);
  EXPECT_TRUE(gui::PumpUntil([least] { return g_sets.listcolumns[0][1] == least + 100; }));
  EXPECT_EQ(Rows()->GetColumnWidth(0), least + 100);
}

TEST_F(ListWindow, DoubleClickAndEnterPlayTheChosenSong) {
  g_sets.listflags &= ~(kListShowIndex | kListShowPath);
  SwitchListView(kListViewSongList);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"song0.wav", "song1.wav", "song2.wav"}));
  gui::Settle();
  // In the player-info view a double-click plays nothing.
  SwitchListView(kListViewPlayerInfo);
  gui::Settle();
  DoubleClickRow(0);
  gui::PumpFor(300);
  EXPECT_EQ(g_playing.load(), 0);

  SwitchListView(kListViewSongList);
  gui::Settle();
  DoubleClickRow(1);
  EXPECT_TRUE(gui::PumpUntil([] { return g_playing.load() != 0 && g_cursong == 1; }, 10000));
  EXPECT_EQ(ListClickedSong(), songs_[1]) << "the click before the double-click is remembered";
  EXPECT_TRUE(gui::PumpUntil([] { return ListGetRowSelected(WINDOWLIST, ID_LISTCTRL) == 1; }));

  // Enter on another row while a song plays moves there without stopping the player.
  UserSelects(2);
  EXPECT_FALSE(gui::TypeChar(Rows(), WXK_RETURN, WXK_RETURN));
  EXPECT_TRUE(gui::PumpUntil([] { return g_cursong == 2; }, 10000));
  EXPECT_EQ(g_playing.load(), 1);
}

TEST_F(ListWindow, TenThousandSongsFillTheSongListAtOnce) {
  const std::string big = home_.Path("big.svf");
  {
    std::ofstream out(big);
    for (int i = 0; i < 10000; ++i) out << songs_[i % 3] << "\n";
  }
  ASSERT_EQ(ChangeSongList(big.c_str()), 0);
  g_sets.listflags = (g_sets.listflags | kListShowIndex) & ~(kListShowPath | kListShowDir);
  SwitchListView(kListViewSongList);
  EXPECT_EQ(Rows()->GetItemCount(), 10000);
  char text[kListTextMax + 1] = {};
  ListGetText(WINDOWLIST, ID_LISTCTRL, 9999, text);
  EXPECT_STREQ(text, "10000 song0.wav");
  gui::Settle();
}

TEST_F(ListWindow, PictureOfEachView) {
  // A song playing, so every view has something to show.
  g_sets.listflags = (g_sets.listflags | kListShowIndex) & ~(kListShowPath | kListShowDir);
  FillListWindow();
  PushButtonSimulateClick(WINDOWMAIN, ID_PLAY);
  ASSERT_TRUE(gui::PumpUntil([] { return g_playing.load() != 0 && g_cursong == 0; }, 10000));
  struct Shot {
    int32_t view;
    const char* name;
  };
  for (const Shot& s : {Shot{kListViewPlayerInfo, "list_window_player_info.png"},
                        Shot{kListViewSongList, "list_window_song_list.png"},
                        Shot{kListViewLoaded, "list_window_songs_loaded.png"},
                        Shot{kListViewSongInfo, "list_window_song_info.png"}}) {
    SwitchListView(s.view);
    gui::Settle();
    gui::PumpFor(100);
    gui::Settle();
    const std::string path = gui::SavePng(gui::Capture(Frame()), s.name);
    EXPECT_FALSE(path.empty());
    std::printf("List window picture: %s\n", path.c_str());
  }
}

}  // namespace
