// Escape in the windows that act as dialogs.
#pragma once

#include <wx/event.h>
#include <wx/frame.h>

// Escape typed anywhere in frame (whichever of its controls has the focus) closes it,
// as its Cancel or Close button does; every other key goes on as before.
inline void CloseOnEscape(wxFrame* frame) {
  frame->Bind(wxEVT_CHAR_HOOK, [frame](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE)
      frame->Close(false);
    else
      e.Skip();
  });
}
