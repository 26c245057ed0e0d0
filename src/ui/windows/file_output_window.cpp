// The File Output window of the current output type: where new files go, for Ogg
// Vorbis the bitrate and the channel mode, what Play will write and the progress of a
// conversion. Its rectangle is the File Output rectangle
// of the size set in use, shared by the four types.
#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "platform/app_paths.h"
#include "engine/transport_windows.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "ui/access/placed_frame.h"
#include "ui/access/wx_windows.h"
#include "ui/controls/panel_font.h"

namespace {

// The output file extension of each output type 1..4.
constexpr const char* kTypeExtension[5] = {"", ".ogg", ".flac", ".wav", ".aif"};

// The position in this list is the value SetOggBitrate gets, not the number shown: "128 (default)"
// passes 8. Inserting or reordering entries changes the meaning of every later index.
const wxString kBitrates[] = {"32 (lower quality, smaller files)",
                              "40",
                              "48",
                              "56",
                              "64",
                              "80",
                              "96",
                              "112",
                              "128 (default)",
                              "160",
                              "192",
                              "224",
                              "256",
                              "320 (high quality, bigger files)"};
// SetOggMode likewise gets the index: 0 for stereo, 1 for mono.
const wxString kModes[] = {"Stereo (default)", "Mono"};

// Any value of altsizes other than 1 selects set 0, so the result can always index the two-element
// rectangle arrays.
int Set() { return g_sets.altsizes == 1 ? 1 : 0; }

constexpr int kTextWidth = 256;  // the plan's and the progress's texts

class FileOutputFrame : public PlacedFrame {
 public:
  FileOutputFrame(int window, int type, const wxString& title)
      : PlacedFrame(nullptr, window, title, wxPoint(g_sets.foutx[Set()], g_sets.fouty[Set()]),
                    wxSize(g_sets.foutw[Set()], g_sets.fouth[Set()]), wxDEFAULT_FRAME_STYLE,
                    "fileout"),
        window_(window) {
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxCLIP_CHILDREN | wxBORDER_NONE, "panel");
    SetupPanel(panel);
    new wxStaticText(panel, wxID_ANY, "Put new files in folder", wxPoint(22, 4));
    new wxStaticText(panel, ID_OUTFOLDERTEXT, "", wxPoint(22, 20));
    new wxButton(panel, ID_OUTCHANGEFOLDER, "Change folder", wxPoint(22, 36));
    if (type == 1) {
      new wxStaticText(panel, wxID_ANY, "Bitrate", wxPoint(22, 70));
      new wxComboBox(panel, ID_OUTBITRATE, kBitrates[8], wxPoint(22, 82), wxSize(160, 20),
                     WXSIZEOF(kBitrates), kBitrates, wxCB_READONLY);
      new wxStaticText(panel, wxID_ANY, "Mode", wxPoint(22, 138));
      new wxComboBox(panel, ID_OUTMODE, kModes[0], wxPoint(22, 150), wxSize(160, 20),
                     WXSIZEOF(kModes), kModes, wxCB_READONLY);
    }
    // What Play writes, and the conversion's progress.
    const int top = type == 1 ? 184 : 80;
    new wxStaticText(panel, ID_OUTPLAN, "", wxPoint(22, top), wxSize(kTextWidth, 48),
                     wxST_NO_AUTORESIZE);
    new wxGauge(panel, ID_OUTGAUGE, 1000, wxPoint(22, top + 52), wxSize(kTextWidth, 14));
    new wxStaticText(panel, ID_OUTPROGRESS, "", wxPoint(22, top + 70), wxSize(kTextWidth, 32),
                     wxST_NO_AUTORESIZE);
    // A stored size from before these lines may be too small to show them.
    const wxSize client = GetClientSize();
    const int height = top + 108;
    if (client.y < height) SetClientSize(std::max(client.x, kTextWidth + 40), height);
    Bind(wxEVT_COMBOBOX, &FileOutputFrame::OnCombo, this);
    Bind(wxEVT_BUTTON, [](wxCommandEvent& e) {
      if (e.GetId() == ID_OUTCHANGEFOLDER) ChangeFileOutFolder();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      e.Skip();
      if (!TakesReportedRect()) return;
      g_sets.foutw[Set()] = e.GetSize().x;
      g_sets.fouth[Set()] = e.GetSize().y;
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
      e.Skip();
      if (TakesReportedRect()) GetPosition(&g_sets.foutx[Set()], &g_sets.fouty[Set()]);
    });
    Bind(wxEVT_CLOSE_WINDOW, &FileOutputFrame::OnClose, this);
  }

 private:
  void OnCombo(wxCommandEvent& e) {
    auto* combo = dynamic_cast<wxComboBox*>(e.GetEventObject());
    if (combo != nullptr) combo->Refresh();
    // The selection is passed on as an index into kBitrates or kModes, without a check for -1.
    if (e.GetId() == ID_OUTBITRATE)
      SetOggBitrate(e.GetSelection());
    else if (e.GetId() == ID_OUTMODE)
      SetOggMode(e.GetSelection());
  }

  // This window's place is kept for the next File Output window and its own slot is
  // cleared; the window is no longer remembered as open.
  void OnClose(wxCloseEvent&) {
    Hide();
    const int set = Set();
    if (TakesReportedRect()) {
      GetPosition(&g_sets.foutx[set], &g_sets.fouty[set]);
      GetSize(&g_sets.foutw[set], &g_sets.fouth[set]);
    }
    if (g_windows[window_] == this) g_windows[window_] = nullptr;
    svSetStore(g_sets.fileoutwindow, 0);
    MenuCheck(MENU_SHOW, MENU_SHOWFILEOUT, 0);
    Destroy();
  }

  int window_;
};

}  // namespace

int FileOutWindowMake() {
  const int type = svSetLoad(g_sets.output);
  // The range test also protects the later kTypeExtension[type], which has entries 0 to 4; any
  // other type becomes -1 and ends in the error return.
  const int window = type >= 1 && type <= 4 ? WindowOutOfType(type) : -1;
  // A filled slot counts as open only if LiveWindow finds the window too; otherwise the decision
  // is left to MakerMayRun.
  if (window < 0 || (g_windows[window] != nullptr && LiveWindow(window) != nullptr)) {
    svLog("FileOutWindowMake error WINDOWOUTCUR=%d g_sets.output=%d", type + 10, type);
    return 1;
  }
  if (!MakerMayRun("FileOutWindowMake", window)) return 1;
  // Type 2, for example, gives the program title followed by " .flac File Output".
  const wxString title =
      FromUtf8(g_title.c_str()) + " " + kTypeExtension[type] + " File Output";
  return FinishMadeWindow("FileOutWindowMake", window, new FileOutputFrame(window, type, title));
}
