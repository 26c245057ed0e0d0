// The Advanced Settings window: one option of the sound channel, the ReplayGain preamp
// and file output choice, the number of songs converted at once, and a Close button. Its rectangle lives for the run
// (engine/transport_windows.h).
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "platform/app_paths.h"
#include "engine/file_conversion.h"
#include "engine/replay_gain_commands.h"
#include "engine/transport_windows.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/convert_settings.h"
#include "settings/replay_gain_settings.h"
#include "ui/access/placed_frame.h"
#include "ui/access/wx_windows.h"
#include "ui/controls/check_button.h"
#include "ui/controls/panel_font.h"
#include "ui/windows/escape_closes.h"

namespace {

// The window applies changes at once: each handler passes the control's new value to a settings
// command, so closing has nothing to confirm. The controls belong to the panel and the panel to
// the frame, so wxWidgets deletes them along with the window.
class AdvancedFrame : public PlacedFrame {
 public:
  AdvancedFrame(const wxString& title, const WindowRect& r)
      : PlacedFrame(nullptr, WINDOWADVANCED, title, wxPoint(r.x, r.y), wxSize(r.width, r.height),
                    wxDEFAULT_FRAME_STYLE, "advanced") {
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxCLIP_CHILDREN | wxBORDER_NONE, "panel");
    SetupPanel(panel);
    new CheckButton(panel, ID_REOPENCHANNEL,
                    " Close and re-open sound channel between songs (default no)",
                    wxPoint(10, 20), wxSize(80, 12), false);
    new wxStaticText(panel, wxID_ANY, "ReplayGain preamp (dB)", wxPoint(10, 61));
    // Starts from the current setting and moves in steps of 0.5, which the single decimal digit
    // below is enough to show.
    auto* preamp = new wxSpinCtrlDouble(panel, ID_RGPREAMP, wxEmptyString, wxPoint(180, 50),
                                        wxDefaultSize, wxSP_ARROW_KEYS, kReplayGainPreampMin,
                                        kReplayGainPreampMax, g_replaygain.preamp_db, 0.5);
    preamp->SetDigits(1);
    auto* fileout = new CheckButton(panel, ID_RGFILEOUTPUT,
                                    " Apply ReplayGain to file output (default no)",
                                    wxPoint(10, 95), wxSize(80, 12), false);
    fileout->SetValue(g_replaygain.apply_to_file_output);
    new wxStaticText(panel, wxID_ANY, "Songs converted at once (0: one per core)",
                     wxPoint(10, 141));
    // The lowest value, 0, stands for one conversion per core; 1 upwards is a literal count.
    auto* jobs = new wxSpinCtrl(panel, ID_CONVERTJOBS, wxEmptyString, wxPoint(280, 130),
                                wxDefaultSize, wxSP_ARROW_KEYS, 0, kConvertJobsMax, g_conversion.jobs);
    jobs->SetToolTip("File output converts this many songs of the list at once; 1 writes "
                     "one song at a time, as the player plays them.");
    // Command events climb from a control through the panel to the frame, so the handlers are
    // bound here and tell the controls apart by id.
    Bind(wxEVT_SPINCTRL, [](wxSpinEvent& e) {
      if (e.GetId() == ID_CONVERTJOBS) SetConvertJobs(e.GetValue());
    });
    Bind(wxEVT_SPINCTRLDOUBLE, [](wxSpinDoubleEvent& e) {
      if (e.GetId() == ID_RGPREAMP) SetReplayGainPreamp(e.GetValue());
    });
    // Placed once from the stored outer size of the frame: at 400 by 300 it sits at (170, 240). It
    // does not move when the window is resized.
    new wxButton(panel, ID_CLOSEBUTTON, "Close", wxPoint(r.width / 2 - 30, r.height - 60));
    Bind(wxEVT_CHECKBOX, [](wxCommandEvent& e) {
      if (e.GetId() == ID_REOPENCHANNEL) SetReopenChannel(e.GetInt());
      if (e.GetId() == ID_RGFILEOUTPUT) SetReplayGainFileOutput(e.GetInt());
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      // Sends the close event, so the button ends in the same handler as the frame's close box.
      if (e.GetId() == ID_CLOSEBUTTON) Close(false);
    });
    CloseOnEscape(this);
    // The event is neither vetoed nor skipped: this handler does the whole close itself.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
      Hide();
      // Otherwise g_advancedrect keeps the rectangle it had.
      if (TakesReportedRect()) {
        GetPosition(&g_advancedrect.x, &g_advancedrect.y);
        GetSize(&g_advancedrect.width, &g_advancedrect.height);
      }
      // The slot is emptied before Destroy, so the window table does not keep a pointer to a frame
      // about to be deleted.
      g_windows[WINDOWADVANCED] = nullptr;
      Destroy();
    });
  }
};

}  // namespace

// Returns 1 when the maker may not run, else the result of FinishMadeWindow. The frame opens at
// the rectangle that the close handler last stored.
int AdvancedWindowMake() {
  if (!MakerMayRun("AdvancedWindowMake", WINDOWADVANCED)) return 1;
  const wxString title = FromUtf8(g_title.c_str()) + " Advanced Settings";
  return FinishMadeWindow("AdvancedWindowMake", WINDOWADVANCED,
                          new AdvancedFrame(title, g_advancedrect));
}
