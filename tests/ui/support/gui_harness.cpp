/*
 * Drives the real toolkit from test code and reads back what it painted, asked or logged. Waiting
 * works by yielding to the toolkit in short rounds against a steady clock, so events are handled
 * on the calling thread while a test waits. Mouse and key input skips the event queue and runs the
 * handlers before the call returns, whereas painting and window deletion need pumping afterwards.
 * The dialog script and the test window both register themselves in program-wide state and
 * withdraw in their destructors.
 */
#include "support/gui_harness.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/log.h"
#include "ui/app/player_app.h"
#include "ui/controls/panel_font.h"

namespace gui {

namespace {

using Clock = std::chrono::steady_clock;

void PumpOnce() {
  // With true, a yield made while another is already running returns quietly instead of asserting.
  if (wxTheApp != nullptr) wxTheApp->Yield(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Handles what arrived during the sleep before the caller looks at its condition again.
  if (wxTheApp != nullptr) wxTheApp->Yield(true);
}

// Opening at the end makes the read position the size. A missing file counts as 0, so a log
// created later is read from its start.
long FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<long>(in.tellg()) : 0;
}

}  // namespace

void PumpFor(int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  // Runs at least one round, even for 0 ms.
  do PumpOnce();
  while (Clock::now() < end);
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    // The condition gets one last look at the deadline, since it may have come true since the loop
    // tested it.
    if (Clock::now() >= end) return done();
    PumpOnce();
  }
  return true;
}

void Settle() {
  for (wxWindow* w : wxTopLevelWindows) {
    w->Refresh();
    w->Update();
  }
  PumpFor(60);
}

wxImage Capture(wxWindow* window) {
  wxSize size = window->GetClientSize();
  // A bitmap needs at least one pixel each way, so an empty client area yields a 1 by 1 image.
  wxBitmap bitmap(size.x > 0 ? size.x : 1, size.y > 0 ? size.y : 1, 24);
  {
    // The inner block ends the memory DC, which releases the bitmap before it is converted.
    wxMemoryDC memory(bitmap);
    wxClientDC source(window);
    memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
  }
  return bitmap.ConvertToImage();
}

std::string OutputDir() {
  const char* dir = std::getenv("SV_TEST_OUTPUT");
  // A variable that is set but empty counts as unset.
  return dir != nullptr && *dir != '\0' ? dir : SV_TEST_OUTPUT_DIR;
}

std::string SavePng(const wxImage& image, const std::string& name) {
  std::string path = OutputDir() + "/" + name;
  if (!image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) {
    ADD_FAILURE() << "cannot write " << path;
    return "";
  }
  return path;
}

wxColour Pixel(const wxImage& image, int x, int y) {
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

bool ShowsPicture(const wxImage& image, int x, int y, const wxImage& picture) {
  // Pixels outside the image must not be read, so a picture that sticks out is no match: 10 wide
  // at x 95 in an image 100 wide gives 105 > 100.
  if (x < 0 || y < 0 || x + picture.GetWidth() > image.GetWidth() ||
      y + picture.GetHeight() > image.GetHeight())
    return false;
  for (int j = 0; j < picture.GetHeight(); ++j)
    for (int i = 0; i < picture.GetWidth(); ++i)
      if (Pixel(image, x + i, y + j) != Pixel(picture, i, j)) return false;
  return true;
}

// ---- Scripted dialogs ------------------------------------------------------------------
ScriptedDialogs::ScriptedDialogs() {
  // The hook holds this object's address, so it must not outlive it. Answers leave one shared
  // queue in the order they were scripted, whatever kind of dialog asks, and each request is
  // recorded even when no answer is left.
  SetDialogHook([this](const DialogRequest& request) {
    requests_.push_back(request);
    if (answers_.empty()) return DialogAnswer{};
    DialogAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  });
}

// Clears the hook rather than restoring an earlier one, so two of these objects should not
// overlap.
ScriptedDialogs::~ScriptedDialogs() { SetDialogHook(nullptr); }

void ScriptedDialogs::Answer(int button) {
  DialogAnswer a;
  a.button = button;
  answers_.push_back(a);
}

void ScriptedDialogs::Choose(std::vector<std::string> paths) {
  DialogAnswer a;
  a.confirmed = true;
  a.paths = std::move(paths);
  answers_.push_back(a);
}

void ScriptedDialogs::Cancel() { answers_.push_back(DialogAnswer{}); }

// ---- Log watching --------------------------------------------------------------------------
LogWatch::LogWatch() : start_(FileSize(svLogPath())) {}

// Reads the file anew on each call, from the size noted at construction.
std::vector<std::string> LogWatch::Messages() const {
  std::vector<std::string> out;
  std::ifstream in(svLogPath(), std::ios::binary);
  if (!in) return out;
  in.seekg(start_);
  std::string line;
  while (std::getline(in, line)) {
    // "<instance> hh:mm:ss <message>"
    std::size_t first = line.find(' ');
    std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    // With "1 12:30:05 key : Pitch up" the spaces are at 1 and 10, so the text from 11 on is kept,
    // its own spaces included. A line with fewer than two spaces is kept whole.
    out.push_back(second == std::string::npos ? line : line.substr(second + 1));
  }
  return out;
}

// Compares whole messages, not parts of them.
bool LogWatch::Contains(const std::string& message) const {
  for (const std::string& m : Messages())
    if (m == message) return true;
  return false;
}

// ---- Mouse ------------------------------------------------------------------------------------
void SendMouse(wxWindow* window, wxEventType type, int x, int y, bool leftdown, bool shift) {
  wxMouseEvent event(type);
  event.SetPosition(wxPoint(x, y));
  event.SetEventObject(window);
  event.SetId(window->GetId());
  // A press or double click implies the button is down; for a drag, the caller passes leftdown
  // with the motion event.
  event.m_leftDown = leftdown || type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK;
  event.m_shiftDown = shift;
  window->GetEventHandler()->ProcessEvent(event);
}

void Click(wxWindow* window, int x, int y) {
  SendMouse(window, wxEVT_LEFT_DOWN, x, y);
  SendMouse(window, wxEVT_LEFT_UP, x, y);
}

bool TypeChar(wxWindow* window, int keycode, wxChar unicode) {
  wxKeyEvent event(wxEVT_CHAR);
  event.m_keyCode = keycode;
  event.m_uniChar = unicode;
  event.SetEventObject(window);
  PlayerApp::OnKeyChar(event);
  return event.GetSkipped();
}

// ---- Test window --------------------------------------------------------------------------------
TestWindow::TestWindow(int slot, const wxSize& size)
    : slot_(slot),
      frame_(new wxFrame(nullptr, wxID_ANY, "Sonivar test", wxPoint(0, 0), size)),
      panel_(new wxPanel(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxCLIP_CHILDREN | wxBORDER_NONE, "panel")) {
  SetupPanel(panel_);
  RegisterWindow(slot_, frame_);
}

TestWindow::~TestWindow() {
  // The slot is cleared only if it still holds this frame, so a window registered there later
  // keeps its place.
  if (g_windows[slot_] == frame_) g_windows[slot_] = nullptr;
  frame_->Destroy();
  // The toolkit deletes a destroyed frame later, from its event handling, and the panel goes with
  // it as its child.
  PumpFor(20);
}

void TestWindow::Show() {
  frame_->Show();
  frame_->Raise();
  PumpUntil([this] { return frame_->IsShownOnScreen(); });
  Settle();
}

}  // namespace gui
