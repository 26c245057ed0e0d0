#include "ui/controls/focus_holder.h"

FocusHolder::FocusHolder(wxWindow* parent, const wxPoint& pos)
    : wxWindow(parent, wxID_ANY, pos, wxSize(1, 1), wxWANTS_CHARS | wxBORDER_NONE, "focus") {
  // Painted in the parent's colour: nothing of it shows.
  SetBackgroundColour(parent->GetBackgroundColour());
  // Key events are left unhandled, so they travel on to the application's handlers.
  Bind(wxEVT_KEY_DOWN, [](wxKeyEvent& event) { event.Skip(); });
  Bind(wxEVT_CHAR, [](wxKeyEvent& event) { event.Skip(); });
}
