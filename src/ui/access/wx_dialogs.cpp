// The wx form of the widget-access layer: file and folder dialogs and message boxes,
// all through the dialog hook when one is set.
#include <glib-object.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/app_paths.h"
#include "screen/widget_access.h"
#include "ui/access/wx_windows.h"

static_assert(SV_YES == wxYES && SV_NO == wxNO && SV_OK == wxOK && SV_CANCEL == wxCANCEL);
static_assert(SV_ICON_EXCLAMATION == wxICON_EXCLAMATION && SV_ICON_QUESTION == wxICON_QUESTION &&
              SV_ICON_INFORMATION == wxICON_INFORMATION);
static_assert(SV_FD_OPEN == wxFD_OPEN && SV_FD_SAVE == wxFD_SAVE &&
              SV_FD_OVERWRITE_PROMPT == wxFD_OVERWRITE_PROMPT &&
              SV_FD_FILE_MUST_EXIST == wxFD_FILE_MUST_EXIST);

namespace {

DialogHook g_dialoghook;
bool g_refusedialogs = false;  // RefuseDialogs was called
// The message boxes being shown, innermost last. The toolkit's box is not a dialog of
// its own loop: only its "response" signal ends it.
std::vector<wxMessageDialog*> g_openboxes;
constexpr int kResponseDeleteEvent = -4;  // the toolkit's answer of a box closed unanswered

std::string Text(const char* text) { return text != nullptr ? text : ""; }

// The toolkit style of a file dialog: open, save, overwrite prompt and must-exist pass
// unchanged; the program's change-folder bit becomes the toolkit's.
long FileDialogStyle(int flags) {
  long style = flags & (SV_FD_OPEN | SV_FD_SAVE | SV_FD_OVERWRITE_PROMPT | SV_FD_FILE_MUST_EXIST);
  if (flags & SV_FD_CHANGE_DIR) style |= wxFD_CHANGE_DIR;
  return style;
}

// Message-box flags the toolkit accepts: Yes and No always together, and then no OK.
int MessageBoxFlags(int flags) {
  if (flags & SV_YES_NO) {
    flags |= SV_YES_NO;
    flags &= ~SV_OK;
  } else if ((flags & (SV_OK | SV_CANCEL)) == 0) {
    flags |= SV_OK;
  }
  return flags;
}

// Runs a file dialog (or asks the hook). True with the chosen paths on OK.
bool RunFileDialog(const char* kind, int window, const char* message, const char* folder,
                   const char* file, const char* wildcard, long style,
                   std::vector<std::string>* paths) {
  if (g_refusedialogs) return false;
  if (g_dialoghook) {
    DialogRequest request{kind, window, Text(message), "", Text(folder), Text(file),
                          Text(wildcard), static_cast<int>(style)};
    DialogAnswer answer = g_dialoghook(request);
    if (!answer.confirmed) return false;
    *paths = answer.paths;
    return true;
  }
  wxString pattern = wildcard != nullptr && *wildcard != '\0' ? FromUtf8(wildcard)
                                                              : wxString(wxFileSelectorDefaultWildcardStr);
  wxFileDialog dialog(LiveWindow(window), FromUtf8(message), FromFileName(folder),
                      FromFileName(file), pattern, style);
  if (dialog.ShowModal() != wxID_OK) return false;
  wxArrayString chosen;
  if (style & wxFD_MULTIPLE) {
    dialog.GetPaths(chosen);
  } else {
    chosen.Add(dialog.GetPath());
  }
  paths->clear();
  for (const wxString& p : chosen) paths->push_back(ToFileName(p));
  return true;
}

int RunMessageBox(const std::string& text, const std::string& caption, int flags) {
  std::string full = g_title + " : " + caption;
  flags = MessageBoxFlags(flags);
  if (g_refusedialogs) return SV_NO;
  if (g_dialoghook) {
    DialogRequest request{"message", -1, text, full, "", "", "", flags};
    return g_dialoghook(request).button == SV_YES ? SV_YES : SV_NO;
  }
  wxMessageDialog box(LiveWindow(WINDOWMAIN), FromUtf8(text.c_str()), FromUtf8(full.c_str()),
                      flags);
  g_openboxes.push_back(&box);
  const int answer = box.ShowModal();
  g_openboxes.pop_back();
  return answer == wxID_YES ? SV_YES : SV_NO;
}

}  // namespace

void SetDialogHook(DialogHook hook) { g_dialoghook = std::move(hook); }

void RefuseDialogs() { g_refusedialogs = true; }

int EndModalDialogs() {
  int ended = 0;
  for (wxMessageDialog* box : g_openboxes) {
    if (box->GetHandle() == nullptr) continue;
    g_signal_emit_by_name(box->GetHandle(), "response", kResponseDeleteEvent);
    ++ended;
  }
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog != nullptr && dialog->IsModal()) {
      dialog->EndModal(wxID_CANCEL);
      ++ended;
    }
  }
  return ended;
}

int FileDialog(std::string* path, int window, const char* message, const char* folder,
               const char* file, const char* wildcard, int flags) {
  std::vector<std::string> paths;
  if (!RunFileDialog("file", window, message, folder, file, wildcard, FileDialogStyle(flags),
                     &paths) ||
      paths.empty() || path == nullptr)
    return 1;
  *path = paths.front();  // the whole path, however long
  return 0;
}

int svFileDialog(FileDialogResult* result, int window, const char* message, const char* folder,
                 const char* file, const char* wildcard, int flags) {
  std::vector<std::string> paths;
  if (!RunFileDialog("files", window, message, folder, file, wildcard,
                     FileDialogStyle(flags) | wxFD_MULTIPLE, &paths) ||
      result == nullptr)
    return 1;
  std::sort(paths.begin(), paths.end());
  result->paths = std::move(paths);
  return 0;
}

void svFileDialogFree(FileDialogResult* result) {
  if (result != nullptr) result->paths.clear();
}

int DirDialog(std::string* path, const char* message) {
  if (g_refusedialogs) return 1;
  std::string chosen;
  if (g_dialoghook) {
    DialogRequest request{"dir", -1, Text(message), "", "", "", "", 0};
    DialogAnswer answer = g_dialoghook(request);
    if (!answer.confirmed || answer.paths.empty()) return 1;
    chosen = answer.paths.front();
  } else {
    wxString folder = wxDirSelector(FromUtf8(message), wxEmptyString);
    if (folder.empty()) return 1;
    chosen = ToFileName(folder);
  }
  if (chosen.empty() || path == nullptr) return 1;
  *path = chosen;
  return 0;
}

int ShowMessage(const char* text, const char* caption, int flags) {
  std::string t = Text(text), c = Text(caption);
  if (wxTheApp == nullptr) {
    // A run without the toolkit (the headless converter): the text goes to stderr.
    std::fprintf(stderr, "%s\n", t.c_str());
    return SV_NO;
  }
  if (!IsGuiThread()) {
    // Boxes run on the GUI thread only; the caller goes on without an answer.
    PostToGui([t, c, flags] { RunMessageBox(t, c, flags); });
    return SV_NO;
  }
  return RunMessageBox(t, c, flags);
}

void ShowWarning(const char* text) { ShowMessage(text, "", SV_OK | SV_ICON_EXCLAMATION); }
