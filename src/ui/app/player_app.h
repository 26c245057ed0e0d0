// The application object: brings up the toolkit and hands over to the startup.
#pragma once

#include <wx/app.h>

#include <string>
#include <vector>

class PlayerApp : public wxApp {
 public:
  bool OnInit() override;

 private:
  void OnKeyChar(wxKeyEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMouseWheel(wxMouseEvent& event);

  // Byte copies of the command-line arguments (file names as the file system has
  // them) that g_argv points into.
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

// The application object, for the rest of the program.
extern PlayerApp* g_app;
