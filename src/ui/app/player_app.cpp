#include "ui/app/player_app.h"

#include <glib-unix.h>
#include <wx/wx.h>

#include "platform/app_paths.h"
#include "engine/startup.h"
#include "engine/transport.h"
#include "platform/quit_signals.h"
#include "screen/ids.h"
#include "settings/settings_record.h"
#include "ui/access/wx_windows.h"
#include "ui/app/mpris.h"
#include "ui/commands/key_events.h"
#include "ui/controls/focus_holder.h"

PlayerApp* g_app = nullptr;

namespace {

// The Equalizer window's preset-name field: its typing control.
constexpr int kEqPresetName = 6101;

// True when w is the window with the id or lies inside it.
bool IsOrInside(wxWindow* w, int id, wxWindow* top) {
  for (; w != nullptr && w != top; w = w->GetParent())
    if (w->GetId() == id) return true;
  return false;
}

// The window of the event: the window that got it, or null.
wxWindow* EventWindow(wxEvent& event) { return dynamic_cast<wxWindow*>(event.GetEventObject()); }

FocusHolder* FindFocusHolder(wxWindow* parent) {
  for (wxWindow* child : parent->GetChildren()) {
    if (auto* holder = dynamic_cast<FocusHolder*>(child)) return holder;
    if (FocusHolder* inner = FindFocusHolder(child)) return inner;
  }
  return nullptr;
}

std::string g_abouttoolkit;
bool g_started = false;   // the startup is done (GUI thread)
bool g_quitasked = false; // a quit came during the startup (GUI thread)

// A quit signal arrived (its byte is in the pipe): the Quit command, on the GUI thread,
// as the Quit button runs it. Signals after the shutdown only empty the pipe.
gboolean OnQuitSignal(gint, GIOCondition, gpointer) {
  if (QuitSignalsTake() != 0) QuitFromOutside();
  return G_SOURCE_CONTINUE;
}

// From here on SIGTERM, SIGINT and SIGHUP end the program in order.
void WatchQuitSignals() {
  if (QuitSignalsInstall() == 0) g_unix_fd_add(QuitSignalsFd(), G_IO_IN, OnQuitSignal, nullptr);
}

}  // namespace

void QuitFromOutside() {
  if (svShutdownDone()) return;
  if (!g_started) {
    // The startup runs (a box of it may be up): it goes on without boxes, and the Quit
    // comes once it is done.
    g_quitasked = true;
    RefuseDialogs();
    EndModalDialogs();
    return;
  }
  if (EndModalDialogs() > 0) {
    wxTheApp->CallAfter([] { QuitFromOutside(); });
    return;
  }
  DoQuit();
}

const std::string& AboutToolkitText() {
  if (g_abouttoolkit.empty())
    g_abouttoolkit = wxString::Format(" wxWidgets-%d.%d.%d (as released)", wxMAJOR_VERSION,
                                      wxMINOR_VERSION, wxRELEASE_NUMBER)
                         .utf8_string();
  return g_abouttoolkit;
}

bool PlayerApp::OnInit() {
  g_app = this;
  args_.clear();
  for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i].fn_str());
  argv_.clear();
  for (std::string& a : args_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
  g_argc = static_cast<int>(args_.size());
  g_argv = argv_.data();
  AboutToolkitText();
  ConnectInputHandlers(this);
  // Signals are watched from the start: one that comes while a box of the startup is
  // up ends the box and quits once the startup is done.
  WatchQuitSignals();
  if (OnInit_() == 0) return false;
  g_started = true;
  MprisStart();
  if (g_quitasked) CallAfter([] { QuitFromOutside(); });
  return true;
}

int PlayerApp::OnExit() {
  MprisStop();
  return wxApp::OnExit();
}

void PlayerApp::ConnectInputHandlers(wxApp* app) {
  app->Bind(wxEVT_CHAR, &PlayerApp::OnKeyChar);
  app->Bind(wxEVT_CHAR_HOOK, &PlayerApp::OnCharHook);
  app->Bind(wxEVT_LEFT_UP, &PlayerApp::OnLeftUp);
  app->Bind(wxEVT_MOUSEWHEEL, &PlayerApp::OnMouseWheel);
}

void PlayerApp::OnKeyChar(wxKeyEvent& event) { DispatchTypedKey(event); }

void PlayerApp::OnCharHook(wxKeyEvent& event) { DispatchFindKey(event); }

void PlayerApp::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  wxWindow* w = EventWindow(event);
  if (w == nullptr || svSetLoad(g_sets.usekeyboard) == 0) return;
  // The controls of a window that take typed keys for themselves (0: none).
  struct Typing {
    int window;
    int ids[2];
  };
  for (const Typing& t : {Typing{WINDOWEQ, {kEqPresetName, 0}},
                          Typing{WINDOWLIST, {ID_LISTCTRL, ID_LISTSEARCH}}}) {
    wxFrame* top = LiveWindow(t.window);
    if (top == nullptr || wxGetTopLevelParent(w) != top) continue;
    wxWindow* focus = wxWindow::FindFocus();
    bool focused = false;
    for (int id : t.ids) {
      if (id == 0) continue;
      if (IsOrInside(w, id, top)) return;  // a click into a typing control keeps its focus
      focused = focused || IsOrInside(focus, id, top);
    }
    if (!focused) return;
    if (FocusHolder* holder = FindFocusHolder(top)) {
      holder->SetFocus();
      event.Skip(false);
    }
    return;
  }
}

void PlayerApp::OnMouseWheel(wxMouseEvent& event) {
  wxWindow* w = EventWindow(event);
  if (w != nullptr && svSetLoad(g_sets.usemousewheel) != 0 && event.GetWheelRotation() != 0) {
    wxWindow* top = wxGetTopLevelParent(w);
    bool volume = false;
    for (int window : {WINDOWMAIN, WINDOWEQ, WINDOWFX})
      if (top != nullptr && top == LiveWindow(window)) volume = true;
    // Over the List window's list the wheel scrolls the list.
    if (top != nullptr && top == LiveWindow(WINDOWLIST)) volume = !IsOrInside(w, ID_LISTCTRL, top);
    if (volume) {
      VolumeStepNotice(event.GetWheelRotation() > 0 ? 50 : -50);
      return;
    }
  }
  event.Skip();
}
