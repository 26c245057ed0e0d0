#include "ui/access/stored_geometry.h"

#include <wx/menu.h>

#include <algorithm>

int MenuBarFrame::MenuBarHeight() const {
  const wxMenuBar* bar = GetMenuBar();
  if (bar == nullptr || !bar->IsShown()) return 0;
  // Until the frame is first laid out on screen the bar has no height of its own yet,
  // and the toolkit's answer is the one it gives the client size: the frame's client
  // area is the top-level window's less the bar it will take (this frame has no tool or
  // status bar). Once laid out, the top-level window's client area may already leave
  // the bar out, and the bar's own height is the true one. The larger of the two is
  // right at both times.
  int width = 0, whole = 0, client = 0;
  wxTopLevelWindow::DoGetClientSize(&width, &whole);
  wxFrame::DoGetClientSize(&width, &client);
  return std::max(whole - client, bar->GetSize().y);
}

int StoredHeightOffset(const wxFrame* frame) {
  const auto* barred = dynamic_cast<const MenuBarFrame*>(frame);
  return barred != nullptr ? barred->MenuBarHeight() : 0;
}

wxSize FrameSizeOfStored(const wxFrame* frame, const wxSize& stored) {
  return wxSize(stored.x, stored.y + StoredHeightOffset(frame));
}

wxSize StoredSizeOfFrame(const wxFrame* frame) {
  const wxSize size = frame->GetSize();
  return wxSize(size.x, size.y - StoredHeightOffset(frame));
}
