// The application object: brings up the toolkit, connects the three application-wide
// input handlers and hands over to the startup.
#pragma once

#include <wx/app.h>

#include <string>
#include <vector>

// The Quit command asked for from outside the windows (a quit signal, the media
// controls' Quit). A modal box or dialog holds the code below it (a step of the player
// waiting for the answer to "All songs in the list have played", say) and no one is
// there to answer: it is ended as its Cancel or No would end it, and the Quit runs once
// the code below has gone on; a box that code opens next is ended too. GUI thread.
void QuitFromOutside();

class PlayerApp : public wxApp {
 public:
  // Startup, then the quit signals (SIGTERM, SIGINT and SIGHUP run the Quit command,
  // quit_signals.h) and the desktop's media controls (mpris.h).
  bool OnInit() override;
  // The media controls leave the session bus.
  int OnExit() override;

  // Connects the four handlers to app, so that they receive every event of their kind
  // that no window consumed. (GUI tests connect them to their own application object.)
  static void ConnectInputHandlers(wxApp* app);

  // Typed characters in the main, List, Equalizer, Effects or Prompt Number window:
  // with "Use Keyboard" on they go through the key dispatch of the command layer and
  // are consumed when a command used them; otherwise they pass on.
  static void OnKeyChar(wxKeyEvent& event);
  // A key pressed anywhere before its window sees it: Ctrl+F in the main or List window
  // puts the focus into the List window's search field; other keys pass on.
  static void OnCharHook(wxKeyEvent& event);
  // Left button released in the Equalizer or List window, away from the window's typing
  // controls (the preset name; the list and the search field) while one of them has
  // the focus: with "Use Keyboard" on, the focus goes to the window's focus holder, so
  // typed keys reach the commands again.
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
