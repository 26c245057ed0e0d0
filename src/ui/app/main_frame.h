// The main window.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

class MainFrame : public wxFrame {
 public:
  MainFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
  ~MainFrame() override;

  wxTimer ListChangeTimer;  // id 71: opens the pending song list
  wxTimer PlayLoopTimer;    // id 72: one step of the player
  wxTimer PlayClickTimer;   // id 73: simulated click on Play
  wxTimer StopClickTimer;   // id 74: simulated click on Stop

 private:
  void OnClose(wxCloseEvent& event);
  void OnTimer(wxTimerEvent& event);
};

// Creates, places and shows the main window in slot 0. Returns 0, or 1 (logged).
int MainFrameMake();
