// The application object: brings up the toolkit, connects the three application-wide
// input handlers and hands over to the startup.
#pragma once

#include <wx/app.h>

#include <string>
#include <vector>

class PlayerApp : public wxApp {
 public:
  // Startup, then the quit signals (SIGTERM, SIGINT and SIGHUP run the Quit command,
  // quit_signals.h) and the desktop's media controls (mpris.h).
  bool OnInit() override;
  // The media controls leave the session bus.
  int OnExit() override;

  // Connects the three handlers to app, so that they receive every event of their kind
  // that no window consumed. (GUI tests connect them to their own application object.)
  static void ConnectInputHandlers(wxApp* app);

  // Typed characters in the main, List, Equalizer, Effects or Prompt Number window:
  // with "Use Keyboard" on they go through the key dispatch of the command layer and
  // are consumed when a command used them; otherwise they pass on.
  static void OnKeyChar(wxKeyEvent& event);
  // Left button released in the Equalizer or List window, away from the window's typing
  // control while that control has the focus: with "Use Keyboard" on, the focus goes
  // to the window's focus holder, so typed keys reach the commands again.
  static void OnLeftUp(wxMouseEvent& event);
  // The wheel over the main, Equalizer or Effects window, or the List window outside
  // its list: with "Use MouseWheel" on, the volume steps by 50 up or down.
  static void OnMouseWheel(wxMouseEvent& event);

 private:
  // Byte copies of the command-line arguments (file names as the file system has them)
  // that g_argv points into.
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

// The application object, for the rest of the program.
extern PlayerApp* g_app;

// The toolkit as the About window names it at the end of its text, the version linked:
// " wxWidgets-3.2.2 (as released)".
const std::string& AboutToolkitText();
