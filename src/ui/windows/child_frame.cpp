#include "ui/windows/child_frame.h"

#include "ui/controls/panel_font.h"

ChildFrame::ChildFrame(const wxString& title, const wxPoint& pos, const wxSize& size,
                       const ChildGeometry& geometry)
    : PlacedFrame(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE, "frame"),
      geometry_(geometry) {
  panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxCLIP_CHILDREN | wxBORDER_NONE, "panel");
  SetupPanel(panel_);
  Bind(wxEVT_SIZE, &ChildFrame::OnSize, this);
  Bind(wxEVT_MOVE, &ChildFrame::OnMove, this);
  Bind(wxEVT_CLOSE_WINDOW, &ChildFrame::OnClose, this);
}

ChildFrame::~ChildFrame() {
  if (g_windows[geometry_.window] == this) g_windows[geometry_.window] = nullptr;
}

void ChildFrame::StoreRect() {
  if (!TakesReportedRect()) return;
  const int set = SizeSet();
  const wxPoint pos = GetPosition();
  const wxSize size = GetSize();
  (g_sets.*geometry_.x)[set] = pos.x;
  (g_sets.*geometry_.y)[set] = pos.y;
  (g_sets.*geometry_.w)[set] = size.x;
  (g_sets.*geometry_.h)[set] = size.y;
}

void ChildFrame::OnSize(wxSizeEvent& event) {
  event.Skip();  // the panel follows the frame
  StoreRect();
}

void ChildFrame::OnMove(wxMoveEvent& event) {
  event.Skip();
  StoreRect();
}

void ChildFrame::OnClose(wxCloseEvent&) {
  StoreRect();
  // Once scheduled for destruction the window no longer counts as open, so the hide
  // below only forgets it and does not close it a second time.
  Destroy();
  geometry_.hide(0);
}
