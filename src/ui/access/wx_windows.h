// The wx side of the widget-access layer: the window table and its rules, the common
// steps of the window makers, text at the toolkit boundary, and the hook that answers
// modal dialogs and message boxes in GUI tests.
#pragma once

#include <wx/frame.h>
#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "screen/ids.h"

// ---- The window table ---------------------------------------------------------------
// One frame per window number; null while the window does not exist. A window's make
// function fills its slot; whoever closes the window clears it.
extern wxFrame* g_windows[kWindowCount];

// The frame of a window number: null when the number is out of range, the slot is
// empty, or its frame is waiting for deletion. Lookups never search other windows:
// control ids repeat across windows.
wxFrame* LiveWindow(int window);
// Stores frame in its slot and makes sure the slot is cleared when the frame is
// destroyed, should its close handler not have done so already.
void RegisterWindow(int window, wxFrame* frame);

// The common steps of a child-window maker named maker (e.g. "ListWindowMake"):
// MakerMayRun logs "<maker> no App window" without a main window and "<maker> already
// made" when the slot is filled, and then returns false.
bool MakerMayRun(const char* maker, int window);
// FinishMadeWindow takes the newly made frame: null logs "<maker> failed" and returns
// 1; otherwise it registers the frame, gives it the program icon, shows it only when
// the main window is shown, and returns 0.
int FinishMadeWindow(const char* maker, int window, wxFrame* frame);

// ---- Text at the toolkit boundary ------------------------------------------------------
// A UTF-8 text of the engine (null: empty). Bytes that are not UTF-8 are shown as
// Latin-1 rather than dropped.
wxString FromUtf8(const char* text);
// A file name as the file system has it (null: empty).
wxString FromFileName(const char* name);
std::string ToFileName(const wxString& name);
// Copies text into buffer: at most size - 1 bytes, never ending inside a UTF-8
// sequence, always zero-terminated; size 0 writes nothing. Returns the bytes copied.
std::size_t CopyUtf8(const std::string& text, char* buffer, std::size_t size);

// ---- The recent-lists submenu ------------------------------------------------------------
// The main window registers the function that refills File > Open Recent; the access
// layer's RecentMenuRefresh runs it while the main window exists.
void SetRecentMenuFill(std::function<void()> fill);

// ---- Dialog hook ----------------------------------------------------------------------------
// A modal box or dialog the program is about to show.
struct DialogRequest {
  std::string kind;     // "message", "file", "files" (several selections), "dir"
  int window = -1;      // the parent's window number, or -1
  std::string text;     // message text or dialog prompt
  std::string caption;  // the whole caption of a message box
  std::string folder;   // start folder of a file dialog
  std::string file;     // start file of a file dialog
  std::string wildcard; // wildcard of a file dialog
  int flags = 0;        // message-box flags, or the toolkit style of a file dialog
};
struct DialogAnswer {
  int button = 0x08;               // message boxes: SV_YES, else taken as SV_NO
  bool confirmed = false;          // dialogs: OK (true) or cancelled
  std::vector<std::string> paths;  // dialogs: the chosen path(s) or folder
};
// With a hook set (GUI tests), every modal box and dialog is answered by the hook
// instead of being shown. An empty hook restores the real boxes.
using DialogHook = std::function<DialogAnswer(const DialogRequest&)>;
void SetDialogHook(DialogHook hook);

// Ends every modal dialog and message box being shown, each as its Cancel (or No) would
// end it, and returns how many there were. For a quit that cannot wait for an answer
// nobody gives (a signal from the desktop's logout): the code waiting below the box
// goes on as after that answer.
int EndModalDialogs();
// From now on no box or dialog is shown: each is answered at once as its No or Cancel
// would answer it (the quit that came during the startup, before windows can quit).
void RefuseDialogs();
