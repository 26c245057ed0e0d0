// The wx form of the widget-access layer: the window table, windows by number, menus,
// text conversion and the toolkit services.
#include <wx/app.h>
#include <wx/display.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <cstring>
#include <thread>

#include "platform/log.h"
#include "resources/pictures.h"
#include "screen/widget_access.h"
#include "ui/access/stored_geometry.h"
#include "ui/access/wx_windows.h"

// A filled slot is not proof of a usable window: a frame waiting for deletion can still sit in it.
// Code that wants to use a frame asks LiveWindow, while MakerMayRun reads the slot itself to see
// whether the number is taken.
wxFrame* g_windows[kWindowCount];

namespace {

// A default-constructed id means no thread has been marked yet; IsGuiThread relies on that value.
std::thread::id g_guithread;
std::function<void()> g_recentmenufill;

bool ValidWindow(int window) { return window >= 0 && window < kWindowCount; }

// The window for a window operation, or null (logged as "<failure> window=N item=0").
wxFrame* WindowFor(const char* failure, int window) {
  wxFrame* frame = LiveWindow(window);
  if (frame == nullptr) svLog("%s window=%d item=%d", failure, window, 0);
  return frame;
}

// The menu item of a menu of the main window's menu bar, or null. A missing bar, menu
// or item is not an error: the engine addresses every item whether or not the bar and
// that item exist, so logging here would fill the log (and trip its limits) from every
// refresh.
wxMenuItem* MenuItemFor(int menu, int item) {
  wxFrame* main = LiveWindow(WINDOWMAIN);
  wxMenuBar* bar = main != nullptr ? main->GetMenuBar() : nullptr;
  wxMenuItem* found = nullptr;
  // menu is a position in the bar counted from 0, while item is a command id looked up inside that
  // menu. The range check comes first because GetMenu needs a valid position: with 5 menus, menu 5
  // gives null.
  if (bar != nullptr && menu >= 0 && menu < static_cast<int>(bar->GetMenuCount()))
    found = bar->GetMenu(menu)->FindItem(item);
  return found;
}

// The item anywhere in the main window's menu bar; null without a menu bar or item.
wxMenuItem* MenuBarItem(int item) {
  wxFrame* main = LiveWindow(WINDOWMAIN);
  wxMenuBar* bar = main != nullptr ? main->GetMenuBar() : nullptr;
  return bar != nullptr ? bar->FindItem(item) : nullptr;
}

}  // namespace

// ---- The window table ---------------------------------------------------------------
wxFrame* LiveWindow(int window) {
  if (!ValidWindow(window)) return nullptr;
  wxFrame* frame = g_windows[window];
  if (frame == nullptr) return nullptr;
  // Destroy on a frame only queues its deletion, so the pointer can be valid for a while although
  // the window is already on its way out. Such a frame counts as absent here.
  if (wxTheApp != nullptr && wxTheApp->IsScheduledForDestruction(frame)) return nullptr;
  return frame;
}

void RegisterWindow(int window, wxFrame* frame) {
  if (!ValidWindow(window)) return;
  g_windows[window] = frame;
  if (frame == nullptr) return;
  // Destroy events of child controls also travel up to the frame, hence the test of the event
  // object. The slot is compared too, because the number may have been given to a newer frame by
  // the time the old one is really deleted, and that entry must stay. Skip lets other handlers see
  // the event.
  frame->Bind(wxEVT_DESTROY, [window, frame](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == frame && g_windows[window] == frame) g_windows[window] = nullptr;
    event.Skip();
  });
}

bool MakerMayRun(const char* maker, int window) {
  if (LiveWindow(WINDOWMAIN) == nullptr) {
    svLog("%s no App window", maker);
    return false;
  }
  // The slot is read directly, not through LiveWindow, so a frame still waiting for deletion
  // blocks a second one under its number. A number out of range ends in the same log line.
  if (!ValidWindow(window) || g_windows[window] != nullptr) {
    svLog("%s already made", maker);
    return false;
  }
  return true;
}

int FinishMadeWindow(const char* maker, int window, wxFrame* frame) {
  if (frame == nullptr) {
    svLog("%s failed", maker);
    return 1;
  }
  RegisterWindow(window, frame);
  frame->SetIcon(wxIcon(APP_ICON));
  wxFrame* main = LiveWindow(WINDOWMAIN);
  if (main != nullptr && main->IsShown()) frame->Show(true);
  return 0;
}

// ---- Text at the toolkit boundary ------------------------------------------------------
wxString FromUtf8(const char* text) {
  if (text == nullptr || *text == '\0') return wxString();
  wxString s = wxString::FromUTF8(text);
  // An empty result can only mean a failed conversion, as empty input has returned above. A lone
  // byte E9, which is not valid UTF-8, thus comes out as "é".
  if (s.empty()) s = wxString(text, wxConvISO8859_1);
  return s;
}

wxString FromFileName(const char* name) {
  if (name == nullptr || *name == '\0') return wxString();
  wxString s(name, *wxConvFileName);
  if (s.empty()) s = wxString(name, wxConvISO8859_1);
  return s;
}

std::string ToFileName(const wxString& name) {
  wxCharBuffer bytes = name.fn_str();
  // The buffer holds null when the name cannot be converted, and a std::string must not be built
  // from null.
  return bytes.data() != nullptr ? std::string(bytes.data()) : std::string();
}

std::size_t CopyUtf8(const std::string& text, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  // Room for the final zero is set aside first. For "aé" (bytes 61 C3 A9) and size 3, n starts at
  // 2; byte 2 is the continuation A9, so n drops to 1 and the buffer gets "a".
  std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  // A cut inside the text backs up over continuation bytes to a character boundary.
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}

// ---- Windows ------------------------------------------------------------------------------
bool WindowExists(int window) { return LiveWindow(window) != nullptr; }

void WindowMove(int window, int x, int y) {
  if (wxFrame* frame = WindowFor("WindowMove no window", window)) frame->Move(x, y);
}

void WindowSetSize(int window, int width, int height) {
  if (wxFrame* frame = LiveWindow(window))
    frame->SetSize(FrameSizeOfStored(frame, wxSize(width, height)));
}

void WindowShow(int window) {
  if (wxFrame* frame = WindowFor("WindowShow no window", window)) frame->Show(true);
}

void WindowSetTitle(int window, const char* text) {
  if (wxFrame* frame = WindowFor("WindowSetTitle no window", window))
    frame->SetTitle(FromUtf8(text));
}

std::string WindowGetTitle(int window) {
  wxFrame* frame = WindowFor("WindowGetTitle no window", window);
  return frame != nullptr ? frame->GetTitle().utf8_string() : std::string();
}

int WindowGetCoordinates(int window, int* x, int* y, int* width, int* height) {
  wxFrame* frame = WindowFor("WindowGetCoordinates no window", window);
  if (frame == nullptr) return 1;
  // All four pointers are required, and nothing is written when one is missing.
  if (x == nullptr || y == nullptr || width == nullptr || height == nullptr) {
    svLog("WindowGetCoordinates bad pos or size parameter");
    return 1;
  }
  // The size is given in the stored measure that WindowSetSize takes, not as the frame's own size.
  const wxSize size = StoredSizeOfFrame(frame);
  *width = size.x;
  *height = size.y;
  frame->GetPosition(x, y);
  return 0;
}

int WindowIsShown(int window) {
  wxFrame* frame = LiveWindow(window);
  return frame != nullptr && frame->IsShown() ? 1 : 0;
}

void WindowClose(int window) {
  // Without force, the frame's close handler runs and may refuse; WindowDestroy does not ask.
  if (wxFrame* frame = LiveWindow(window)) frame->Close(false);
}

void WindowDestroy(int window) {
  wxFrame* frame = LiveWindow(window);
  if (frame == nullptr) return;
  // Emptying the slot before Destroy frees the number for a maker at once, without waiting for the
  // queued deletion.
  g_windows[window] = nullptr;
  frame->Destroy();
}

int DisplayGetSize(int* width, int* height) {
  // A run without the toolkit (the headless converter) has no display.
  wxSize size = wxTheApp != nullptr ? wxGetDisplaySize() : wxSize(0, 0);
  if (width == nullptr || height == nullptr) svLog("DisplayGetSize null x or y parameter");
  if (width != nullptr) *width = size.x;
  if (height != nullptr) *height = size.y;
  // The width is returned even when both pointers are null.
  return size.x;
}

void DisplayGetWorkArea(int* x, int* y, int* width, int* height) {
  // Stays all zero when there is no toolkit or no display, and the caller then gets four zeros.
  wxRect area;
  if (wxTheApp != nullptr && wxDisplay::GetCount() > 0) {
    const wxFrame* main = LiveWindow(WINDOWMAIN);
    const int index = main != nullptr ? wxDisplay::GetFromWindow(main) : wxNOT_FOUND;
    // Display 0 stands in when there is no main window or it lies on no display.
    area = wxDisplay(index != wxNOT_FOUND ? static_cast<unsigned>(index) : 0u).GetClientArea();
  }
  if (x == nullptr || y == nullptr || width == nullptr || height == nullptr) {
    svLog("DisplayGetWorkArea null parameter");
    return;
  }
  *x = area.x;
  *y = area.y;
  *width = area.width;
  *height = area.height;
}

int WindowStoredHeightOffset(int window) {
  const wxFrame* frame = LiveWindow(window);
  return frame != nullptr ? StoredHeightOffset(frame) : 0;
}

// ---- Menus -----------------------------------------------------------------------------------
void MenuCheck(int menu, int item, int flag) {
  wxMenuItem* it = MenuItemFor(menu, item);
  // The toolkit allows Check only on checkable items, so others are passed over.
  if (it != nullptr && it->IsCheckable()) it->Check(flag != 0);
}

int MenuIsChecked(int menu, int item) {
  wxMenuItem* it = MenuItemFor(menu, item);
  return it != nullptr && it->IsCheckable() && it->IsChecked() ? 1 : 0;
}

void MenuEnable(int menu, int item) {
  if (wxMenuItem* it = MenuItemFor(menu, item)) it->Enable(true);
}

void MenuDisable(int menu, int item) {
  if (wxMenuItem* it = MenuItemFor(menu, item)) it->Enable(false);
}

void MenuSetLabel(int item, const char* text) {
  if (wxMenuItem* it = MenuBarItem(item)) it->SetItemLabel(FromUtf8(text));
}

void MenuGetLabel(int item, char* buffer, std::size_t size) {
  wxMenuItem* it = MenuBarItem(item);
  // A missing item gives an empty string, so a buffer with room is terminated either way.
  CopyUtf8(it != nullptr ? it->GetItemLabel().utf8_string() : std::string(), buffer, size);
}

void SetRecentMenuFill(std::function<void()> fill) { g_recentmenufill = std::move(fill); }

void RecentMenuRefresh() {
  if (LiveWindow(WINDOWMAIN) != nullptr && g_recentmenufill) g_recentmenufill();
}

// ---- Toolkit services ------------------------------------------------------------------------
void AppYield() {
  // The true argument makes a nested call return quietly when a yield is already running.
  if (wxTheApp != nullptr && IsGuiThread()) wxTheApp->Yield(true);
}

bool IsShiftDown() { return wxGetKeyState(WXK_SHIFT); }

void MarkGuiThread() { g_guithread = std::this_thread::get_id(); }

bool IsGuiThread() {
  // Until MarkGuiThread has run, every thread passes as the GUI thread.
  return g_guithread == std::thread::id() || g_guithread == std::this_thread::get_id();
}

void PostToGui(std::function<void()> fn) {
  if (!fn) return;
  if (wxTheApp != nullptr) {
    // The call is queued even when made on the GUI thread, so fn runs after the caller has gone on
    // and must own what it uses.
    wxTheApp->CallAfter(std::move(fn));
  } else if (IsGuiThread()) {
    fn();  // no toolkit to queue on yet: run it now
  }
}
