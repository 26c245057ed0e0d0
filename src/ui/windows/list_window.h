// The List window: one big one-column list and four view buttons that choose what it
// shows (player info, the song list, the loaded songs, the information of one song),
// with three checks that choose how song-list rows are written. The engine writes the
// rows (engine/list_views.h); this window owns its controls, its events, its place and
// the column width of each view.
#pragma once

#include "ui/access/placed_frame.h"

class wxListEvent;
class wxPanel;
class FocusHolder;
class RowList;

class ListFrame : public PlacedFrame {
 public:
  ListFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
  ~ListFrame() override;

  // The column to the stored width of the view now shown.
  void RestoreColumn();
  RowList* List() const { return list_; }

 private:
  void OnButton(wxCommandEvent& event);
  void OnCheck(wxCommandEvent& event);
  void OnSelected(wxListEvent& event);
  void OnActivated(wxListEvent& event);
  void OnColumnDragged(wxListEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMove(wxMoveEvent& event);
  void OnClose(wxCloseEvent& event);

  // The window's position and size into the set in use.
  void StoreRect();
  // width, at least the stored window width less 20, as the current view's width.
  void StoreColumn(int width);

  RowList* list_ = nullptr;
  FocusHolder* focus_ = nullptr;
  wxPanel* panel_ = nullptr;
  int cursorx_ = 2, cursory_ = 21;  // where the next view button goes
};
