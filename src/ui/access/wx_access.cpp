// The wx form of the widget-access layer (program and GUI tests).
#include <wx/wx.h>

#include <atomic>
#include <thread>

#include "engine/app_paths.h"
#include "platform/log.h"
#include "ui/access/wx_windows.h"
#include "ui/access/widget_access.h"
#include "ui/ui_ids.h"
#include "ui/app/main_frame.h"

wxFrame* g_windows[kWindowCount];

namespace {

std::thread::id g_guithread;
DialogHook g_dialoghook;

bool ValidWindow(int window) { return window >= 0 && window < kWindowCount; }

// The control with id inside the window in its slot; an empty slot finds nothing
// (ids repeat across windows, so other windows are never searched).
wxWindow* FindControl(const char* failure, int window, int id) {
  wxWindow* found = nullptr;
  if (ValidWindow(window) && g_windows[window] != nullptr)
    found = wxWindow::FindWindowById(id, g_windows[window]);
  if (found == nullptr) svLog("%s window=%d item=%d", failure, window, id);
  return found;
}

wxString FromUtf8(const char* text) { return text ? wxString::FromUTF8(text) : wxString(); }

int RunMessageBox(const char* text, const char* caption, int flags) {
  wxString full = wxString::FromUTF8(g_title) + " : " + FromUtf8(caption);
  if (g_dialoghook) return g_dialoghook(DialogRequest{"message", FromUtf8(text), full, flags});
  wxWindow* parent = g_windows[WINDOWMAIN];
  int answer = wxMessageBox(FromUtf8(text), full, flags, parent);
  return answer == wxYES ? SV_YES : SV_NO;
}

}  // namespace

void SetDialogHook(DialogHook hook) { g_dialoghook = std::move(hook); }

static_assert(SV_YES == wxYES && SV_NO == wxNO && SV_OK == wxOK && SV_CANCEL == wxCANCEL);
static_assert(SV_ICON_EXCLAMATION == wxICON_EXCLAMATION);
static_assert(SV_FD_OPEN == wxFD_OPEN && SV_FD_SAVE == wxFD_SAVE &&
              SV_FD_OVERWRITE_PROMPT == wxFD_OVERWRITE_PROMPT &&
              SV_FD_FILE_MUST_EXIST == wxFD_FILE_MUST_EXIST);

// ---- Windows --------------------------------------------------------------------------
bool WindowExists(int window) { return ValidWindow(window) && g_windows[window] != nullptr; }

void WindowSetTitle(int window, const char* text) {
  if (!WindowExists(window)) {
    svLog("%s window=%d item=%d", "WindowSetTitle no window", window, 0);
    return;
  }
  g_windows[window]->SetTitle(FromUtf8(text));
}

int WindowIsShown(int window) {
  return WindowExists(window) && g_windows[window]->IsShown() ? 1 : 0;
}

void WindowClose(int window) {
  if (WindowExists(window)) g_windows[window]->Close(false);
}

void WindowDestroy(int window) {
  if (!WindowExists(window)) return;
  wxFrame* frame = g_windows[window];
  g_windows[window] = nullptr;
  frame->Destroy();
}

int DisplayGetSize(int* width, int* height) {
  int w = 0, h = 0;
  wxDisplaySize(&w, &h);
  if (!width || !height) svLog("DisplayGetSize null x or y parameter");
  if (width) *width = w;
  if (height) *height = h;
  return w;
}

int MainWindowMake() {
  if (g_windows[WINDOWMAIN] != nullptr) {
    svLog("MainWindowMake already made");
    return 1;
  }
  return MainFrameMake();
}

// ---- Message boxes ------------------------------------------------------------------------
int ShowMessage(const char* text, const char* caption, int flags) {
  if (!IsGuiThread()) {
    std::string t = text ? text : "", c = caption ? caption : "";
    PostToGui([t, c, flags] { RunMessageBox(t.c_str(), c.c_str(), flags); });
    return SV_NO;
  }
  if ((flags & SV_YES_NO) != 0) flags |= SV_YES_NO;
  return RunMessageBox(text, caption, flags);
}

void ShowWarning(const char* text) { ShowMessage(text, "", SV_OK | SV_ICON_EXCLAMATION); }

// ---- Toolkit services ------------------------------------------------------------------------
void AppYield() {
  if (wxTheApp != nullptr && IsGuiThread()) wxTheApp->Yield(true);
}

bool IsShiftDown() { return wxGetKeyState(WXK_SHIFT); }

void MarkGuiThread() { g_guithread = std::this_thread::get_id(); }

bool IsGuiThread() {
  return g_guithread == std::thread::id() || g_guithread == std::this_thread::get_id();
}

void PostToGui(std::function<void()> fn) {
  if (wxTheApp != nullptr)
    wxTheApp->CallAfter(std::move(fn));
}
