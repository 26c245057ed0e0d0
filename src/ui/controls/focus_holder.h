// A 1 x 1 window that takes the keyboard focus and lets typed characters pass on to the
// program's command layer. A read-only combo box on GTK swallows characters, so each
// window that takes command keys parks the focus here instead.
#pragma once

#include <wx/window.h>

class FocusHolder : public wxWindow {
 public:
  explicit FocusHolder(wxWindow* parent, const wxPoint& pos = wxPoint(0, 0));

  bool AcceptsFocus() const override { return true; }
  bool AcceptsFocusFromKeyboard() const override { return false; }  // not a Tab stop
};
