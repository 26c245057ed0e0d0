// The text viewer windows (README, catalog, key bindings, log) and the About window.
//
// A viewer shows its file as it was when opened, read whole and shown with its encoding
// guessed (UTF-8, else Latin-1, so a log line that is not UTF-8 still shows). It searches
// (engine/text_viewer.h), and its Edit button makes the text editable and, pressed again,
// writes it back as UTF-8; saving the key-bindings file loads and checks the bindings
// again.
#include <wx/button.h>
#include <wx/convauto.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/app_paths.h"
#include "engine/key_bindings.h"
#include "engine/text_viewer.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "settings/window_sizes.h"
#include "ui/access/placed_frame.h"
#include "ui/access/wx_windows.h"
#include "ui/app/player_app.h"
#include "ui/windows/escape_closes.h"

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A viewer's rectangle in the settings: the key-bindings editor has its own, the other
// viewers share one.
struct RectRef {
  int32_t *x, *y, *w, *h;
};
RectRef RectOf(int kind) {
  if (kind == WINDOWKEYS) return {&g_sets.keysx, &g_sets.keysy, &g_sets.keysw, &g_sets.keysh};
  if (kind == WINDOWABOUT) return {&g_sets.aboutx, &g_sets.abouty, &g_sets.aboutw, &g_sets.abouth};
  return {&g_sets.viewx, &g_sets.viewy, &g_sets.vieww, &g_sets.viewh};
}

const char* TitleOf(int kind) {
  switch (kind) {
    case WINDOWREADME: return "Sonivar README";
    case WINDOWCATALOG: return "Sonivar CATALOG";
    case WINDOWKEYS: return "Sonivar Key Bindings";
    default: return "Sonivar LOG";
  }
}

// The text a viewer of kind shows for the file at path: the file's text with its line
// ends as shown, or the text of what went wrong.
std::string ViewerText(int kind, const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return kind == WINDOWLOG ? "NO ERRORS = no log file '" + path + "'"
                             : "File '" + path + "' not found";
  }
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    const std::string text = "MyFrameViewer svfopen failed on '" + path + "'";
    svLog("%s", text.c_str());
    return text;
  }
  std::string data;
  try {
    data.resize(static_cast<std::size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    const std::string text = "MyFrameViewer SVMALLOC failed fsize=" + std::to_string(st.st_size);
    svLog("%s", text.c_str());
    return text;
  }
  if (!data.empty() && std::fread(data.data(), 1, data.size(), f.get()) != data.size()) {
    const std::string text = "MyFrameViewer fread failed '" + path + "'";
    svLog("%s", text.c_str());
    return text;
  }
  return NormaliseLineEnds(std::move(data));
}

// The bytes of a file shown as text: UTF-8 when they are, Latin-1 otherwise.
wxString ShownText(const std::string& bytes) {
  wxConvAuto conv(wxFONTENCODING_ISO8859_1);
  wxString text(bytes.data(), conv, bytes.size());
  if (text.empty() && !bytes.empty()) text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
  return text;
}

class ViewerFrame;

// The search field: Return runs the search, and so does a right click.
class SearchField : public wxTextCtrl {
 public:
  SearchField(wxWindow* parent, const wxPoint& pos, const wxSize& size, std::function<void()> search)
      : wxTextCtrl(parent, ID_VIEWSEARCH, "", pos, size, wxTE_PROCESS_ENTER), search_(std::move(search)) {
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { search_(); });
    Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == '\n' || e.GetKeyCode() == WXK_NUMPAD_ENTER)
        search_();
      else
        e.Skip();
    });
    Bind(wxEVT_RIGHT_DOWN, [](wxMouseEvent&) {});
    Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent&) { search_(); });
  }

 private:
  std::function<void()> search_;
};

// The text area: a right click on a selection of 1 to 64 characters searches for it.
class TextArea : public wxTextCtrl {
 public:
  TextArea(wxWindow* parent, const wxPoint& pos, const wxSize& size, std::function<void(const wxString&)> find)
      : wxTextCtrl(parent, wxID_ANY, "", pos, size, wxTE_MULTILINE | wxTE_READONLY | wxTE_NOHIDESEL),
        find_(std::move(find)) {
    Bind(wxEVT_RIGHT_DOWN, [](wxMouseEvent&) {});
    Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) {
      long from = 0, to = 0;
      GetSelection(&from, &to);
      if (to - from >= 1 && to - from <= 64)
        find_(GetRange(from, to));
      else
        e.Skip();
    });
  }

 private:
  std::function<void(const wxString&)> find_;
};

class ViewerFrame : public PlacedFrame {
 public:
  ViewerFrame(int kind, const std::string& path, const wxPoint& pos, const wxSize& size)
      : PlacedFrame(nullptr, kind, TitleOf(kind), pos, size, wxDEFAULT_FRAME_STYLE, "viewer"),
        kind_(kind),
        path_(path) {
    panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxCLIP_CHILDREN | wxBORDER_NONE, "panel");
    text_ = new TextArea(panel_, wxDefaultPosition, wxDefaultSize, [this](const wxString& s) {
      search_->SetValue(s);
      Search();
    });
    search_ = new SearchField(panel_, wxDefaultPosition, wxDefaultSize, [this] { Search(); });
    find_ = new wxButton(panel_, ID_VIEWFIND, "Find");
    result_ = new wxStaticText(panel_, ID_VIEWRESULT, "");
    edit_ = new wxButton(panel_, ID_VIEWEDIT, "Edit");
    close_ = new wxButton(panel_, ID_CLOSEBUTTON, "Close");
    Place(GetClientSize());

    text_->Freeze();
    text_->SetValue(ShownText(ViewerText(kind, path)));
    text_->Thaw();
    text_->SetInsertionPoint(0);
    search_->SetValue(wxString(ViewerSearchOf(kind_).buffer));
    ViewerSearchOf(kind_).position = -1;
    text_->SetFocus();

    Bind(wxEVT_BUTTON, &ViewerFrame::OnButton, this);
    Bind(wxEVT_SIZE, &ViewerFrame::OnSize, this);
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
      e.Skip();
      const RectRef r = RectOf(kind_);
      if (TakesReportedRect()) GetPosition(r.x, r.y);
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
      Hide();
      if (g_windows[kind_] == this) g_windows[kind_] = nullptr;
      Destroy();
    });
  }

 private:
  void OnButton(wxCommandEvent& e) {
    switch (e.GetId()) {
      case ID_VIEWFIND: Search(); break;
      case ID_VIEWEDIT: EditOrSave(); break;
      case ID_CLOSEBUTTON: Close(false); break;
      default: e.Skip();
    }
  }

  void Search() {
    long from = 0, to = 0;
    text_->GetSelection(&from, &to);
    const std::wstring text = text_->GetValue().ToStdWstring();
    SearchStep step = SearchViewerText(text, search_->GetValue().ToStdWstring(), ViewerSearchOf(kind_),
                                       to > from ? to : -1, text_->GetInsertionPoint());
    if (step.querycut) search_->ChangeValue(wxString(step.query));
    // The search field takes the focus first: on GTK the field selects its text as it
    // gets the focus, which would clear the selection of the match.
    search_->SetFocus();
    if (step.found) {
      // Scrolling there moves the caret, so it comes before the selection.
      text_->ShowPosition(step.matchstart);
      text_->SetSelection(step.matchstart, step.matchstart + step.matchlength);
    }
    result_->SetLabel(wxString(step.result));
  }

  // Edit: the text becomes editable. Save: it is written back to the file as UTF-8.
  void EditOrSave() {
    if (!text_->IsEditable()) {
      text_->SetEditable(true);
      edit_->SetLabel("Save");
      return;
    }
    text_->SetEditable(false);
    edit_->SetLabel("Edit");
    const std::string bytes = text_->GetValue().utf8_string();
    // The log is shared with the program's own writers: it is written under their lock.
    const bool log = kind_ == WINDOWLOG;
    if (log) svNamedLock(&g_svloglock);
    Write(bytes);
    if (log) svNamedUnlock(&g_svloglock);
    if (path_ == g_keybindingspath && LoadKeyBindings(1) == 1)
      svLog("MyFrameViewer OnButtonEditSave LoadKeyBindings failed");
  }

  void Write(const std::string& bytes) {
    FILE* f = std::fopen(path_.c_str(), "wb");
    if (f == nullptr) {
      svLog("MyFrameViewer OnButtonEditSave svfopen failed on '%s'", path_.c_str());
      return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
      svLog("MyFrameViewer OnButtonEditSave fwrite errno=%d '%s'", errno, path_.c_str());
    if (std::fclose(f) != 0)
      svLog("MyFrameViewer OnButtonEditSave fclose errno=%d '%s'", errno, path_.c_str());
  }

  // The text area fills the area inside the frame above the search field; the field and
  // the row of buttons below it follow the bottom edge, and Edit and Close the right one.
  void Place(const wxSize& client) {
    const wxSize b = wxButton::GetDefaultSize();
    const int row = client.y - b.y - 26;
    text_->SetSize(1, 0, client.x - 2, std::max(client.y - b.y - 57, 1));
    search_->SetSize(1, client.y - b.y - 54, client.x - 2, 26);
    find_->Move(3, row);
    result_->Move(b.x + 3, row);
    edit_->Move(client.x - 2 * b.x - 3, row);
    close_->Move(client.x - b.x - 3, row);
  }

  void OnSize(wxSizeEvent& e) {
    e.Skip();
    const wxSize size = e.GetSize();
    const RectRef r = RectOf(kind_);
    if (TakesReportedRect()) {
      *r.w = size.x;
      *r.h = size.y;
    }
    Place(GetClientSize());
  }

  int kind_;
  std::string path_;
  wxPanel* panel_ = nullptr;
  TextArea* text_ = nullptr;
  SearchField* search_ = nullptr;
  wxButton* find_ = nullptr;
  wxStaticText* result_ = nullptr;
  wxButton* edit_ = nullptr;
  wxButton* close_ = nullptr;
};

// Opens the viewer of kind on path at its rectangle; false when the window could not be
// made (the maker's caller reports it).
bool OpenViewer(const char* maker, int kind, const char* path) {
  if (!MakerMayRun(maker, kind)) return false;
  const RectRef r = RectOf(kind);
  const WindowBox b = InWorkArea({*r.x, *r.y, *r.w, *r.h});
  auto* frame = new ViewerFrame(kind, path != nullptr ? path : "", wxPoint(b.x, b.y), wxSize(b.w, b.h));
  if (FinishMadeWindow(maker, kind, frame) != 0) return false;
  frame->Show(true);
  return true;
}

// The about text: what the program plays and makes, its licence and its libraries, and
// last the toolkit version that is linked.
std::string AboutText() {
  return std::string(" Sonivar ") + SONIVAR_VERSION +
         "\n\n"
         " Plays MP1, MP2, MP3, AAC, M4A/MP4, Ogg Vorbis, FLAC, WMA 1 and 2, WAV and AIFF files\n"
         " and Audio CDs read straight from the drive.\n"
         " Creates WAV, AIFF, FLAC and Ogg Vorbis files.\n"
         " Runs on Linux desktops (GTK).\n"
         "\n"
         " Sonivar is free software: you may use, copy and change it under the terms of its\n"
         " licence. The Ogg Vorbis libraries come with their own licence file (COPYING).\n"
         "\n"
         " Made with:\n"
         "  libmad - MPEG audio layers I to III\n"
         "  libid3tag - ID3 tags\n"
         "  libfaad2 - AAC\n"
         "  libvorbis, libvorbisfile, libvorbisenc, libogg - Ogg Vorbis\n"
         "  libFLAC - FLAC\n"
         "  libsndfile - WAV and AIFF\n"
         "  FFmpeg (libavformat, libavcodec) - WMA\n"
         "  SoundTouch - pitch, tempo and speed\n"
         "  SDL2 - the sound device\n"
         "\n" +
         AboutToolkitText();
}

class AboutFrame : public PlacedFrame {
 public:
  AboutFrame(const wxPoint& pos, const wxSize& size)
      : PlacedFrame(nullptr, WINDOWABOUT, "About Sonivar", pos, size, wxDEFAULT_FRAME_STYLE,
                    "about") {
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxCLIP_CHILDREN | wxBORDER_NONE, "panel");
    close_ = new wxButton(panel, ID_CLOSEBUTTON, "Close");
    address_ = new wxTextCtrl(panel, wxID_ANY, kProductAddress);
    text_ = new wxTextCtrl(panel, wxID_ANY, wxString::FromUTF8(AboutText()), wxDefaultPosition,
                           wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
    Place(GetClientSize());
    text_->SetFocus();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      if (e.GetId() == ID_CLOSEBUTTON) Close(false);
    });
    CloseOnEscape(this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      e.Skip();
      const wxSize s = e.GetSize();
      if (TakesReportedRect()) {
        g_sets.aboutw = s.x;
        g_sets.abouth = s.y;
      }
      Place(GetClientSize());
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
      e.Skip();
      if (TakesReportedRect()) GetPosition(&g_sets.aboutx, &g_sets.abouty);
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
      Hide();
      if (g_windows[WINDOWABOUT] == this) g_windows[WINDOWABOUT] = nullptr;
      Destroy();
    });
  }

 private:
  // The text fills the area inside the frame above the address line, and the Close
  // button sits centred below them.
  void Place(const wxSize& client) {
    const wxSize b = wxButton::GetDefaultSize();
    close_->SetSize((client.x - b.x) / 2, client.y - b.y - 26, b.x, b.y);
    address_->SetSize(1, client.y - b.y - 54, client.x - 2, 26);
    text_->SetSize(1, 0, client.x - 2, std::max(client.y - b.y - 57, 1));
  }

  wxButton* close_;
  wxTextCtrl* address_;
  wxTextCtrl* text_;
};

}  // namespace

int svViewCatalog(const char* path) {
  if (OpenViewer("svViewCatalog", WINDOWCATALOG, path)) return 0;
  ShowWarning("svViewCatalog failed to create Catalog window");
  return 1;
}

int svViewLog(const char* path) {
  if (OpenViewer("svViewLog", WINDOWLOG, path)) return 0;
  ShowWarning("svViewLog failed to create Log window");
  return 1;
}

int svEditKeyBindings(const char* path) {
  if (OpenViewer("svEditKeyBindings", WINDOWKEYS, path)) return 0;
  ShowWarning("svEditKeyBindings failed to create window");
  return 1;
}

int svViewReadme(const char* path) {
  if (LiveWindow(WINDOWREADME) != nullptr) return 0;
  if (OpenViewer("svViewReadme", WINDOWREADME, path)) return 0;
  svLog("svViewReadme failed to create Readme window");
  return 1;
}

int svViewAbout() {
  if (LiveWindow(WINDOWABOUT) != nullptr) return 0;
  if (MakerMayRun("svViewAbout", WINDOWABOUT)) {
    const WindowBox b = InWorkArea({g_sets.aboutx, g_sets.abouty, g_sets.aboutw, g_sets.abouth});
    auto* frame = new AboutFrame(wxPoint(b.x, b.y), wxSize(b.w, b.h));
    if (FinishMadeWindow("svViewAbout", WINDOWABOUT, frame) == 0) {
      frame->Show(true);
      return 0;
    }
  }
  svLog("svViewAbout failed to create About window");
  return 1;
}
