/*
 * Builds the list window's controls on one panel and passes what the user does with them to the
 * engine's list and library functions, which supply what the list shows. The constructor makes
 * each control and only then binds the handlers, as resizing and key handling work on the finished
 * controls. Size, move, column and close handlers write the window's geometry into g_sets, in the
 * slot of the size set in use, and ListWindowMake reads the rectangle back from there. Several
 * handlers branch on whether the list is a table: the engine is told of a table's column widths,
 * while the single column's width is kept here for each view.
 */
#include "ui/windows/list_window.h"

#include <algorithm>

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/app_paths.h"
#include "engine/library_view.h"
#include "engine/list_views.h"
#include "core/text_format.h"
#include "engine/transport.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "ui/access/wx_windows.h"
#include "ui/app/file_drop_target.h"
#include "ui/controls/button_faces.h"
#include "ui/controls/check_button.h"
#include "ui/controls/cover_image.h"
#include "ui/controls/focus_holder.h"
#include "ui/controls/panel_font.h"
#include "ui/controls/push_button.h"
#include "ui/controls/row_list.h"

namespace {

// Where the list starts below the buttons, and what the column leaves of the width for
// the scroll bar.
constexpr int kListTop = 71;
constexpr int kColumnMargin = 20;

// The top right of the window: the current song's names above the search field, left of
// its cover, which keeps to the right edge; the field and the names take the width the
// checks and the cover leave.
constexpr int kTopRightX = 290;
constexpr int kCoverSide = 64;
constexpr int kEdge = 2;
constexpr int kGap = 4;
constexpr int kNamesY = 3, kNamesHeight = 42;
constexpr int kSearchY = 47, kSearchHeight = 23;
constexpr int kLeastFieldWidth = 40;

// The items of the header's menu.
constexpr int kMenuListOrder = wxID_HIGHEST + 1;
constexpr int kMenuFirstColumn = wxID_HIGHEST + 10;

// The four view buttons in their order, with the name of the view each shows (the
// window's title in that view) as its tooltip.
struct ViewButton {
  int id;
  int32_t view;
  const Symbol* symbol;
  const char* tip;
};
// The order here is the order from left to right. Each entry also moves the checks, which start
// where the last button ends.
const ViewButton kViewButtons[] = {
    {ID_VIEWPLAYERINFO, kListViewPlayerInfo, &LIST_PLAYERINFO, "Player Info"},
    {ID_VIEWSONGLIST, kListViewSongList, &LIST_SONGLIST, "Song List"},
    {ID_VIEWLOADED, kListViewLoaded, &LIST_LOADED, "Songs Loaded"},
    {ID_VIEWSONGINFO, kListViewSongInfo, &LIST_SONGINFO, "Song Info"},
};

struct ShowCheck {
  int id;
  const char* label;
  int y;
  void (*set)(int on);
};
const ShowCheck kShowChecks[] = {
    {ID_SHOWINDEX, "Show index", 24, SetListShowIndex},
    {ID_SHOWDIR, "Show dir", 40, SetListShowDir},
    {ID_SHOWPATH, "Show path", 56, SetListShowPath},
};

// Any altsizes other than 1 selects set 0, so the result can index the two-set arrays directly.
int SizeSet() { return g_sets.altsizes == 1 ? 1 : 0; }

// Gives a reference, so StoreColumn can assign through it. The view and the set are looked up at
// each call, so don't hold the reference across a view switch.
int32_t& ColumnOfView() { return g_sets.listcolumns[SizeSet()][ListViewColumn(CurrentListView())]; }

}  // namespace

ListFrame::ListFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : PlacedFrame(LiveWindow(WINDOWMAIN), wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE,
                  "frame") {
  panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxCLIP_CHILDREN | wxBORDER_NONE, "panel");
  SetupPanel(panel_);
  // Typed command keys go here, not into the list's type-ahead search.
  focus_ = new FocusHolder(panel_, wxPoint(2, 21));

  const ButtonBackgrounds backgrounds = LoadButtonBackgrounds();
  for (const ViewButton& b : kViewButtons) {
    MakeSymbolButton(panel_, b.id, wxPoint(cursorx_, cursory_), backgrounds, *b.symbol)
        ->SetTipName(b.tip);
    // After the loop cursorx_ is 2 plus four button widths, and the checks below are placed 4
    // pixels to the right of that.
    cursorx_ += kPushButtonWidth;
  }
  for (const ShowCheck& c : kShowChecks)
    new CheckButton(panel_, c.id, c.label, wxPoint(cursorx_ + 4, c.y), wxSize(80, 12), false);
  // Above the view buttons and the checks: the list's own order and the columns view.
  MakeTextButton(panel_, ID_LISTORDER, wxPoint(2, 1), wxSize(70, 18), backgrounds, "List order");
  new CheckButton(panel_, ID_SHOWCOLUMNS, "Columns", wxPoint(cursorx_ + 4, 5), wxSize(80, 12),
                  false);

  // The width of 100 here and for the search field is provisional, as PlaceTopRight sets both from
  // the window's width. Without wxST_NO_AUTORESIZE a new label would resize the control to its
  // text.
  nowtext_ = new wxStaticText(panel_, ID_LISTNOWTEXT, wxEmptyString, wxPoint(kTopRightX, kNamesY),
                              wxSize(100, kNamesHeight), wxST_NO_AUTORESIZE);
  // wxTE_PROCESS_ENTER is what makes the field send wxEVT_TEXT_ENTER, which OnSearchEnter depends
  // on.
  search_ = new wxTextCtrl(panel_, ID_LISTSEARCH, wxEmptyString, wxPoint(kTopRightX, kSearchY),
                           wxSize(100, kSearchHeight), wxTE_PROCESS_ENTER);
  search_->SetHint("Search");
  cover_ = new CoverImage(panel_, ID_LISTCOVER, wxPoint(size.x - kCoverSide - kEdge, kNamesY),
                          wxSize(kCoverSide, kCoverSide));

  // The header is clickable: a table sorts by the column clicked.
  list_ = new RowList(panel_, ID_LISTCTRL, wxPoint(2, 73), wxSize(450, 265),
                      wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_ALIGN_LEFT);
  list_->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, 420);

  // A window owns its drop target and deletes it, so the frame and the list each need an object of
  // their own.
  SetDropTarget(new FileDropTarget);
  list_->SetDropTarget(new FileDropTarget);

  Bind(wxEVT_BUTTON, &ListFrame::OnButton, this);
  Bind(wxEVT_CHECKBOX, &ListFrame::OnCheck, this);
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, &ListFrame::OnSelected, this);
  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ListFrame::OnActivated, this);
  list_->Bind(wxEVT_LIST_COL_END_DRAG, &ListFrame::OnColumnDragged, this);
  list_->Bind(wxEVT_LIST_COL_CLICK, &ListFrame::OnColumnClick, this);
  list_->Bind(wxEVT_LIST_COL_RIGHT_CLICK, &ListFrame::OnColumnRightClick, this);
  search_->Bind(wxEVT_TEXT, &ListFrame::OnSearchText, this);
  search_->Bind(wxEVT_TEXT_ENTER, &ListFrame::OnSearchEnter, this);
  Bind(wxEVT_CHAR_HOOK, &ListFrame::OnCharHook, this);
  Bind(wxEVT_SIZE, &ListFrame::OnSize, this);
  Bind(wxEVT_MOVE, &ListFrame::OnMove, this);
  Bind(wxEVT_CLOSE_WINDOW, &ListFrame::OnClose, this);
  focus_->SetFocus();
}

// The slot is cleared only while it still holds this frame, so a newer List window registered
// there is not lost when this one is finally deleted.
ListFrame::~ListFrame() {
  if (g_windows[WINDOWLIST] == this) g_windows[WINDOWLIST] = nullptr;
}

void ListFrame::RestoreColumn() {
  // A table's columns have widths of their own.
  if (!list_->IsTable()) list_->SetColumnWidth(0, ColumnOfView());
}

void ListFrame::OnButton(wxCommandEvent& event) {
  if (event.GetId() == ID_LISTORDER) return LibraryListOrder();
  for (const ViewButton& b : kViewButtons) {
    if (b.id != event.GetId()) continue;
    SwitchListView(b.view);
    return;
  }
  event.Skip();
}

void ListFrame::OnCheck(wxCommandEvent& event) {
  if (event.GetId() == ID_SHOWCOLUMNS) return LibrarySetColumnsView(event.GetInt());
  for (const ShowCheck& c : kShowChecks)
    if (c.id == event.GetId()) return c.set(event.GetInt());
  event.Skip();
}

void ListFrame::OnSelected(wxListEvent& event) {
  // Rows count from 0 in the event and from 1 in this call: the first row is passed as 1.
  OnListWindowSingleClick(static_cast<int>(event.GetIndex()) + 1);
}

void ListFrame::OnActivated(wxListEvent& event) {
  // A double-click or Enter on a row: the same as Enter through the commands.
  const int row = ListGetRowSelected(WINDOWLIST, ID_LISTCTRL);
  // The event's own row serves only when the lookup gives a negative number. Unlike in OnSelected,
  // 1 is not added.
  ListDoubleClick(row >= 0 ? row : static_cast<int>(event.GetIndex()));
}

void ListFrame::OnColumnDragged(wxListEvent& event) {
  event.Skip();
  // The column has its new width once the drag has been handled.
  if (!list_->IsTable()) {
    CallAfter([this] { StoreColumn(list_->GetColumnWidth(0)); });
    return;
  }
  const int column = event.GetColumn();
  // The event is gone by the time this runs, so the column number is copied. The view may have
  // changed meanwhile too, hence the new check that the list is a table and still has that column.
  CallAfter([this, column] {
    if (list_->IsTable() && column >= 0 && column < list_->GetColumnCount())
      LibraryColumnResized(column, list_->GetColumnWidth(column));
  });
}

void ListFrame::OnColumnClick(wxListEvent& event) {
  if (list_->IsTable() && event.GetColumn() >= 0) LibraryHeaderClick(event.GetColumn());
}

void ListFrame::OnColumnRightClick(wxListEvent&) {
  if (!list_->IsTable()) return;
  std::unique_ptr<wxMenu> menu = MakeColumnMenu();
  // Blocks until the menu closes and gives wxID_NONE when it is dismissed without a choice.
  const int chosen = GetPopupMenuSelectionFromUser(*menu);
  if (chosen != wxID_NONE) ColumnMenuChosen(chosen);
}

std::unique_ptr<wxMenu> ListFrame::MakeColumnMenu() {
  auto menu = std::make_unique<wxMenu>();
  menu->Append(kMenuListOrder, "List order");
  menu->AppendSeparator();
  menukinds_.clear();
  for (const LibraryColumnChoice& c : LibraryColumnChoices()) {
    // The id is the first column id plus the position the kind is about to take in menukinds_, so
    // the third column has id kMenuFirstColumn + 2 and its kind is in menukinds_[2]. The append
    // below must stay in step with this.
    const int item = kMenuFirstColumn + static_cast<int>(menukinds_.size());
    menu->AppendCheckItem(item, FromUtf8(c.name.c_str()))->Check(c.shown);
    menukinds_.push_back(c.kind);
  }
  return menu;
}

void ListFrame::ColumnMenuChosen(int itemid) {
  if (itemid == kMenuListOrder) return LibraryListOrder();
  // Ids below the column range give a negative index and are ignored by the test below, as are ids
  // past the last menu's columns.
  const int index = itemid - kMenuFirstColumn;
  if (index >= 0 && index < static_cast<int>(menukinds_.size()))
    LibraryToggleColumn(menukinds_[static_cast<size_t>(index)]);
}

void ListFrame::OnSearchText(wxCommandEvent&) {
  // wxTextCtrl::SetValue sends this event as typing does, so code that sets the field without
  // wanting a search has to use ChangeValue.
  LibrarySearchChanged(search_->GetValue().utf8_string());
}

void ListFrame::OnSearchEnter(wxCommandEvent&) { LibrarySearchEnter(); }

// The hook sees a key before the focused control does. Returning without Skip uses up the Escape;
// every other key must be skipped or it would never reach the controls.
void ListFrame::OnCharHook(wxKeyEvent& event) {
  // Escape in the search field clears the search; Ctrl+F goes on to the program's key
  // handler, as from the main window.
  if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE &&
      wxWindow::FindFocus() == search_) {
    LibrarySearchEscape();
    return;
  }
  event.Skip();
}

// When TakesReportedRect refuses, the stored rectangle stays as it was.
void ListFrame::StoreRect() {
  if (!TakesReportedRect()) return;
  const int set = SizeSet();
  const wxPoint pos = GetPosition();
  const wxSize size = GetSize();
  g_sets.listx[set] = pos.x;
  g_sets.listy[set] = pos.y;
  g_sets.listw[set] = size.x;
  g_sets.listh[set] = size.y;
}

void ListFrame::StoreColumn(int width) {
  const int least = g_sets.listw[SizeSet()] - kColumnMargin;
  // With a stored window width of 470 the least is 450: a width of 300 is stored as 450, one of
  // 600 as 600. Only the stored value is raised; the column on screen keeps its width until it is
  // next set.
  ColumnOfView() = width < least ? least : width;
}

void ListFrame::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (list_ == nullptr) return;
  const wxSize client = GetClientSize();
  panel_->SetSize(client);
  list_->SetSize(0, kListTop, client.x, client.y - kListTop);
  PlaceTopRight(client.x);
  // A table keeps its columns' widths; the one column follows the window.
  if (list_->IsTable()) return StoreRect();
  // This first width comes from the client area. The final one is set below from the stored window
  // width, which StoreRect has to bring up to date first; if it stored nothing, the earlier width
  // is used.
  list_->SetColumnWidth(0, client.x - kColumnMargin);
  StoreRect();
  const int width = g_sets.listw[SizeSet()] - kColumnMargin;
  list_->SetColumnWidth(0, width);
  // The width passed is exactly the least StoreColumn allows, so a resize replaces a wider column
  // the user had dragged in this view.
  StoreColumn(width);
}

void ListFrame::PlaceTopRight(int width) {
  // For a width of 600 the cover goes to 534 and the field gets 534 - 4 - 290 = 240. For 300 the
  // cover stops at 334, which leaves the field its least width of 40 and lets the cover run past
  // the right edge.
  const int coverx = std::max(kTopRightX + kLeastFieldWidth + kGap, width - kCoverSide - kEdge);
  cover_->Move(coverx, kNamesY);
  const int fieldwidth = coverx - kGap - kTopRightX;
  nowtext_->SetSize(kTopRightX, kNamesY, fieldwidth, kNamesHeight);
  search_->SetSize(kTopRightX, kSearchY, fieldwidth, kSearchHeight);
}

void ListFrame::OnMove(wxMoveEvent& event) {
  event.Skip();
  StoreRect();
}

void ListFrame::OnClose(wxCloseEvent&) {
  Hide();
  StoreRect();
  // Cleared here and not left to the destructor, because Destroy may delete the frame only later,
  // and until then the slot would still name a closing window.
  g_windows[WINDOWLIST] = nullptr;
  // Only the shown bit is removed; the other list flags keep their values.
  svSetStore(g_sets.listflags, svSetLoad(g_sets.listflags) & ~kListWindowShown);
  if (WindowExists(WINDOWMAIN)) CheckBoxSetValue(WINDOWMAIN, ID_LISTWINDOW, 0);
  MenuCheck(MENU_SHOW, MENU_SHOWLISTS, 0);
  Destroy();
}

// Gives 1 when MakerMayRun refuses, before anything is made, and otherwise the result of
// FinishMadeWindow.
int ListWindowMake() {
  if (!MakerMayRun("ListWindowMake", WINDOWLIST)) return 1;
  const int set = SizeSet();
  const wxPoint pos(g_sets.listx[set], g_sets.listy[set]);
  const wxSize size(g_sets.listw[set], g_sets.listh[set]);
  auto* frame = new ListFrame(FromUtf8(StrFormat("%s List", g_title.c_str()).c_str()), pos, size);
  return FinishMadeWindow("ListWindowMake", WINDOWLIST, frame);
}

// Only a what of 0 has an effect. With no List window open the cast gives null and the call does
// nothing.
void ListWindowRefresh(int what) {
  auto* frame = dynamic_cast<ListFrame*>(LiveWindow(WINDOWLIST));
  if (frame != nullptr && what == 0) frame->RestoreColumn();
}
