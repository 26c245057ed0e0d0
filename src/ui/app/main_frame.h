// The main window: the player's face. Six image push buttons, the position slider with
// the A-B marks, the volume, mix and limiter sliders, the play-option checks, the
// output and buffer-mode choosers, and the title bar that is the status line. It owns
// the four one-shot timers through which the engine runs.
//
// Every control sits at a fixed place on one panel; only the position slider follows
// the window's width. Handlers only pass the control's new value to the engine.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include "ui/access/stored_geometry.h"
#include "ui/controls/button_faces.h"

class wxBoxSizer;
class wxComboBox;
class wxPanel;
class FocusHolder;
class ImageSlider;

class MainFrame : public MenuBarFrame {
 public:
  MainFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
  ~MainFrame() override;

  wxTimer ListChangeTimer;  // id 71: opens the pending song list
  wxTimer PlayLoopTimer;    // id 72: one step of the player
  wxTimer PlayClickTimer;   // id 73: simulated click on Play
  wxTimer StopClickTimer;   // id 74: simulated click on Stop
  wxTimer TitleRestoreTimer;  // id 75: ends a title notice when no song plays

  wxPanel* Panel() const { return panel_; }

 protected:
  // Every move or resize the program makes passes here: the move events it causes are
  // not taken for the user's (they must not drag the child windows a second time).
  void DoSetSize(int x, int y, int width, int height, int sizeflags) override;

 private:
  void MakeControls();
  void MakePushButtons();
  void Layout_();

  void OnCheck(wxCommandEvent& event);
  void OnSlider(wxCommandEvent& event);
  void OnPositionLetGo(wxMouseEvent& event);
  void OnSpin(wxSpinEvent& event);
  void OnCombo(wxCommandEvent& event);
  void OnButton(wxCommandEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnSize(wxSizeEvent& event);
  void FitPanel();
  void OnMove(wxMoveEvent& event);
  void OnClose(wxCloseEvent& event);

  bool AtScreenSize() const;
  void FlipSizeSet();
  void StoreRect(const wxPoint& pos);

  wxPanel* panel_ = nullptr;
  ImageSlider* position_ = nullptr;
  wxComboBox* output_ = nullptr;
  wxComboBox* buffermode_ = nullptr;
  wxBoxSizer* outer_ = nullptr;
  wxBoxSizer* inner_ = nullptr;
  ButtonBackgrounds backgrounds_;
  int cursorx_ = 2, cursory_ = 2;  // where the next push button goes
  FocusHolder* focus_ = nullptr;   // takes the keyboard focus for the command keys

  bool echopending_ = false; // a program move whose move event has not come yet
  bool flipping_ = false;    // resizing to the other size set
  bool flipped_ = false;     // flipped; sizes at screen size are its own echoes
};

// Creates, places and shows the main window in slot 0, then sets every control from the
// settings. Returns 0.
int MainFrameMake();
