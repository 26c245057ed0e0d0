// A child window with a rectangle in each size set (the Equalizer and Effects windows):
// its rectangle of the set in use follows every move and resize, and its close box
// stores it, destroys the window and lets the engine forget it.
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <string>

#include "platform/app_paths.h"
#include "core/text_format.h"
#include "settings/settings_record.h"
#include "ui/access/placed_frame.h"
#include "ui/access/wx_windows.h"

// Where a child window keeps its rectangles, and how the engine hides it.
struct ChildGeometry {
  int32_t (Settings::*x)[2];
  int32_t (Settings::*y)[2];
  int32_t (Settings::*w)[2];
  int32_t (Settings::*h)[2];
  void (*hide)(int show);  // the engine's show/hide, called with 0 after a close
  int window;              // its slot in the window table
};

class ChildFrame : public PlacedFrame {
 public:
  // Makes the frame with its panel of the fixed layout.
  ChildFrame(const wxString& title, const wxPoint& pos, const wxSize& size,
             const ChildGeometry& geometry);
  ~ChildFrame() override;

  wxPanel* Panel() const { return panel_; }

  // The size set in use.
  static int SizeSet() { return g_sets.altsizes == 1 ? 1 : 0; }

 protected:
  wxPanel* panel_ = nullptr;

 private:
  void StoreRect();
  void OnSize(wxSizeEvent& event);
  void OnMove(wxMoveEvent& event);
  void OnClose(wxCloseEvent& event);

  ChildGeometry geometry_;
};

// The maker of a child window of type T (constructed with title, position and size):
// "<program title> <name>" at its rectangle of the size set in use, in slot window.
// 0, or 1 (logged) as FinishMadeWindow.
template <typename T>
int MakeChildWindow(const char* maker, int window, const char* name, const ChildGeometry& g) {
  if (!MakerMayRun(maker, window)) return 1;
  const int set = ChildFrame::SizeSet();
  const wxPoint pos((g_sets.*g.x)[set], (g_sets.*g.y)[set]);
  const wxSize size((g_sets.*g.w)[set], (g_sets.*g.h)[set]);
  const std::string title = StrFormat("%s %s", g_title.c_str(), name);
  return FinishMadeWindow(maker, window, new T(FromUtf8(title.c_str()), pos, size));
}
