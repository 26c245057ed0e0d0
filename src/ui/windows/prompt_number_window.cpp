// The Prompt Number window: asks for the number of the song to play (the Play Index
// command). While it is open the key commands are suspended, so digits go to its field.
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/app_paths.h"
#include "engine/key_commands.h"
#include "engine/transport.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "ui/access/placed_frame.h"
#include "ui/access/wx_windows.h"
#include "ui/controls/focus_holder.h"
#include "ui/controls/panel_font.h"
#include "ui/windows/escape_closes.h"

namespace {

// The field holds at most this many characters of the number.
constexpr std::size_t kNumberRead = 61;
constexpr int kClientWidth = 354, kClientHeight = 144;

class PromptNumberFrame : public PlacedFrame {
 public:
  PromptNumberFrame(const wxString& title, const wxPoint& pos)
      : PlacedFrame(nullptr, WINDOWPROMPTNUM, title, pos, wxDefaultSize, wxCAPTION,
                    "promptnumber") {
    // The layout is of the area inside the title bar and borders.
    SetClientSize(kClientWidth, kClientHeight);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxCLIP_CHILDREN | wxBORDER_NONE, "panel");
    SetupPanel(panel);
    new wxStaticText(panel, ID_PROMPTTEXT, "Preset", wxPoint(10, 10));
    new FocusHolder(panel, wxPoint(14, 44));
    number_ = new wxTextCtrl(panel, ID_PROMPTNUMBER, "", wxPoint(10, 40), wxSize(334, -1),
                             wxTE_PROCESS_ENTER);
    new wxButton(panel, ID_PROMPTCANCEL, "Cancel", wxPoint(214, 104), wxSize(60, 30));
    new wxButton(panel, ID_PROMPTOK, "Ok", wxPoint(284, 104), wxSize(60, 30));
    number_->SetFocus();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      if (e.GetId() == ID_PROMPTOK)
        Accept();
      else if (e.GetId() == ID_PROMPTCANCEL)
        Close(false);
    });
    number_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Accept(); });
    CloseOnEscape(this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
      Hide();
      g_windows[WINDOWPROMPTNUM] = nullptr;
      PlayIndexPromptClosed();
      Destroy();
    });
  }

 private:
  // Plays the song of the number typed, when it is one; closes the window either way.
  void Accept() {
    const std::string text = number_->GetValue().utf8_string().substr(0, kNumberRead);
    PlayIndex(text.c_str());
  }

  wxTextCtrl* number_ = nullptr;
};

}  // namespace

int PromptNumWindowMake() {
  if (!MakerMayRun("PromptNumWindowMake", WINDOWPROMPTNUM)) return 1;
  wxPoint pos = LiveWindow(WINDOWMAIN)->GetPosition() + wxPoint(10, 26);
  const wxString title = FromUtf8(g_title.c_str()) + " Prompt Number";
  return FinishMadeWindow("PromptNumWindowMake", WINDOWPROMPTNUM, new PromptNumberFrame(title, pos));
}
