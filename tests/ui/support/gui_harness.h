// The GUI test harness: event pumping, window capture to PNG, scripted answers for
// dialogs and message boxes, log watching, synthetic mouse input and a test window.
// The tests run inside the toolkit's main loop (gui_main.cpp) under a virtual display.
#pragma once

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "screen/ids.h"
#include "ui/access/wx_windows.h"

namespace gui {

// Lets the toolkit dispatch its events for about ms milliseconds, in rounds with short
// sleeps (never a busy loop).
void PumpFor(int ms);
// Pumps until done() holds or about ms have passed; returns done(). The bound only
// keeps a fault from hanging the test: a loaded machine may take long to get there.
bool PumpUntil(const std::function<bool()>& done, int ms = 60000);
// Paints whatever is waiting to be painted in every window.
void Settle();

// What the window shows now, its client area with every child, as an image.
wxImage Capture(wxWindow* window);
// Writes the image as PNG into OutputDir(); returns the path, or "" (test failure).
std::string SavePng(const wxImage& image, const std::string& name);
// The folder of the pictures tests write for people to look at (the test's build
// folder, or $SV_TEST_OUTPUT).
std::string OutputDir();
wxColour Pixel(const wxImage& image, int x, int y);
// True when the part of image at (x, y) shows exactly the picture.
bool ShowsPicture(const wxImage& image, int x, int y, const wxImage& picture);

// Answers dialogs and message boxes from a script for its lifetime. Requests without
// a scripted answer are answered No / cancelled.
class ScriptedDialogs {
 public:
  ScriptedDialogs();
  ~ScriptedDialogs();
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  void Answer(int button);                         // the next message box
  void Choose(std::vector<std::string> paths);     // the next dialog is confirmed
  void Cancel();                                   // the next dialog is cancelled
  const std::vector<DialogRequest>& Requests() const { return requests_; }

 private:
  std::deque<DialogAnswer> answers_;
  std::vector<DialogRequest> requests_;
};

// The log entries written from its construction on, as their message texts (without
// the instance number and time).
class LogWatch {
 public:
  LogWatch();
  std::vector<std::string> Messages() const;
  bool Contains(const std::string& message) const;

 private:
  long start_ = 0;
};

// A mouse event sent straight to the window's handler, at client coordinates.
void SendMouse(wxWindow* window, wxEventType type, int x, int y, bool leftdown = false,
               bool shift = false);
// A press and a release at the same point.
void Click(wxWindow* window, int x, int y);
// One character event as the toolkit delivers it to window, handed to the program's
// key handler; true when the handler passed it on.
bool TypeChar(wxWindow* window, int keycode, wxChar unicode);

// A shown frame at the top left of the screen, in a window slot, with a panel in the
// panel font; destroyed with the object.
class TestWindow {
 public:
  explicit TestWindow(int slot = WINDOWMAIN, const wxSize& size = wxSize(400, 300));
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  wxFrame* frame() const { return frame_; }
  wxPanel* panel() const { return panel_; }
  // Shows the frame and lets it paint.
  void Show();

 private:
  int slot_;
  wxFrame* frame_;
  wxPanel* panel_;
};

}  // namespace gui
