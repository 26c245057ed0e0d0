// The wx side of the widget-access layer: the window table and the dialog hook.
#pragma once

#include <wx/frame.h>
#include <wx/string.h>

#include <functional>

#include "ui/ui_ids.h"

// The window table: one frame per window number; null while the window does not exist.
// A window's make function fills its slot; whoever closes the window clears it.
extern wxFrame* g_windows[kWindowCount];

// A modal box or dialog the program is about to show.
struct DialogRequest {
  const char* kind;   // "message", "file", "files", "dir"
  wxString text;      // message text or dialog prompt
  wxString caption;   // caption of a message box
  int flags;          // message box or dialog flags
};
// With a hook set (GUI tests), every modal box and dialog is answered by the hook
// instead of being shown: message boxes take its result (SV_YES / SV_NO).
using DialogHook = std::function<int(const DialogRequest&)>;
void SetDialogHook(DialogHook hook);
