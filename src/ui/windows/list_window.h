// The List window: one big list and four view buttons that choose what it shows (player
// info, the song list, the loaded songs, the information of one song), with three checks
// that choose how song-list rows are written. The song views show one column, or with
// the "Columns" check a table of the songs' tags, sorted by a click on a column's header
// and filtered by the search field above it; a small panel shows the current song's
// cover and names. The engine writes the rows (engine/list_views.h,
// engine/library_view.h); this window owns its controls, its events, its place and the
// column width of each one-column view.
#pragma once

#include <memory>
#include <vector>

#include "ui/access/placed_frame.h"

class wxListEvent;
class wxMenu;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class CoverImage;
class FocusHolder;
class RowList;

class ListFrame : public PlacedFrame {
 public:
  ListFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
  ~ListFrame() override;

  // The column to the stored width of the view now shown.
  void RestoreColumn();
  RowList* List() const { return list_; }
  wxTextCtrl* SearchField() const { return search_; }

  // The menu of a right-click on a table's header: "List order", then the columns the
  // user may show, checked when shown. A choice from it goes to ColumnMenuChosen.
  std::unique_ptr<wxMenu> MakeColumnMenu();
  void ColumnMenuChosen(int itemid);

 private:
  void OnButton(wxCommandEvent& event);
  void OnCheck(wxCommandEvent& event);
  void OnSelected(wxListEvent& event);
  void OnActivated(wxListEvent& event);
  void OnColumnDragged(wxListEvent& event);
  void OnColumnClick(wxListEvent& event);
  void OnColumnRightClick(wxListEvent& event);
  void OnSearchText(wxCommandEvent& event);
  void OnSearchEnter(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMove(wxMoveEvent& event);
  void OnClose(wxCloseEvent& event);

  // The window's position and size into the set in use.
  void StoreRect();
  // width, at least the stored window width less 20, as the current view's width.
  void StoreColumn(int width);
  // The search field, the current song's names and its cover to the window's width.
  void PlaceTopRight(int width);

  RowList* list_ = nullptr;
  FocusHolder* focus_ = nullptr;
  wxPanel* panel_ = nullptr;
  wxTextCtrl* search_ = nullptr;
  wxStaticText* nowtext_ = nullptr;
  CoverImage* cover_ = nullptr;
  std::vector<int> menukinds_;  // the column kind of each column item of the last menu
  int cursorx_ = 2, cursory_ = 21;  // where the next view button goes
};
