#include "ui/app/main_frame.h"

#include <wx/wx.h>

#include "engine/app_paths.h"
#include "engine/startup.h"
#include "platform/log.h"
#include "settings/settings_record.h"
#include "ui/access/widget_access.h"
#include "ui/access/wx_windows.h"
#include "ui/ui_ids.h"
#include "resources/pictures.h"

MainFrame::MainFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE, "frame"),
      ListChangeTimer(this, TIMER_LISTCHANGE),
      PlayLoopTimer(this, TIMER_PLAYLOOP),
      PlayClickTimer(this, TIMER_PLAYCLICK),
      StopClickTimer(this, TIMER_STOPCLICK) {
  Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
  Bind(wxEVT_TIMER, &MainFrame::OnTimer, this);
}

MainFrame::~MainFrame() {
  if (g_windows[WINDOWMAIN] == this) g_windows[WINDOWMAIN] = nullptr;
}

void MainFrame::OnClose(wxCloseEvent& event) {
  (void)event;
  svShutdown();
}

// The timer actions arrive with the player; a fired timer only stops itself now.
void MainFrame::OnTimer(wxTimerEvent& event) {
  if (auto* timer = dynamic_cast<wxTimer*>(&event.GetTimer())) timer->Stop();
}

int MainFrameMake() {
  int set = g_sets.altsizes != 0 ? 1 : 0;
  wxPoint pos(g_sets.mainx[set], g_sets.mainy[set]);
  wxSize size(g_sets.mainw[set], g_sets.mainh[set]);
  auto* frame = new MainFrame(wxString::FromUTF8(g_title), pos, size);
  g_windows[WINDOWMAIN] = frame;
  frame->SetIcon(wxIcon(APP_ICON));
  frame->Move(pos);
  frame->Show(true);
  wxTheApp->SetTopWindow(frame);
  return 0;
}

static void StartTimer(wxTimer MainFrame::*timer, int ms) {
  auto* frame = dynamic_cast<MainFrame*>(g_windows[WINDOWMAIN]);
  if (frame == nullptr) return;
  (frame->*timer).StartOnce(ms);
}

void TimerStartListChange(int ms) { StartTimer(&MainFrame::ListChangeTimer, ms); }
void TimerStartPlayLoop(int ms) { StartTimer(&MainFrame::PlayLoopTimer, ms); }
void TimerStartPlayClick(int ms) { StartTimer(&MainFrame::PlayClickTimer, ms); }
void TimerStartStopClick(int ms) { StartTimer(&MainFrame::StopClickTimer, ms); }
