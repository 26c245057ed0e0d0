#include "ui/app/player_app.h"

#include <wx/wx.h>

#include "engine/app_paths.h"
#include "engine/startup.h"

PlayerApp* g_app = nullptr;

bool PlayerApp::OnInit() {
  g_app = this;
  args_.clear();
  for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i].fn_str());
  argv_.clear();
  for (std::string& a : args_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
  g_argc = static_cast<int>(args_.size());
  g_argv = argv_.data();

  // Events no window consumed reach the command layer, the focus rule and the wheel.
  Bind(wxEVT_CHAR, &PlayerApp::OnKeyChar, this);
  Bind(wxEVT_LEFT_UP, &PlayerApp::OnLeftUp, this);
  Bind(wxEVT_MOUSEWHEEL, &PlayerApp::OnMouseWheel, this);

  return OnInit_() != 0;
}

// The key commands, the focus rule and the wheel volume arrive with their layers; the
// events pass on unchanged until then.
void PlayerApp::OnKeyChar(wxKeyEvent& event) { event.Skip(); }
void PlayerApp::OnLeftUp(wxMouseEvent& event) { event.Skip(); }
void PlayerApp::OnMouseWheel(wxMouseEvent& event) { event.Skip(); }
