// The headless widget-access layer: a recording model of the screen for engine tests.
//
// Rules of the model: a window exists when its maker ran (or a test set it). A call on
// a control of a window that does not exist finds nothing and logs its "nocb"/"nopb"
// text, as the wx form does for an empty slot. Inside an existing window, setters
// create the control on first use; getters of a control never set log "nocb".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/app_paths.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "support/headless_access.h"
#include "screen/ids.h"
#include "screen/widget_access.h"

namespace {

// The state of one control of whatever kind; buttons, texts, lists and sliders share this struct
// and use the fields they need. The defaults are what a control created on first use starts with:
// enabled, shown, value 0 and nothing selected.
struct Control {
  std::string text;
  int value = 0;
  bool enabled = true;
  bool shown = true;
  bool down = false;
  std::vector<std::string> rows;
  std::vector<std::string> choices;
  // Row index counted from 0, or -1 for no selection.
  int selected = -1;
  // A table (ListSetTable): its columns, the cell source and the sort mark; rows.size()
  // is unused then, tablerows counts the rows.
  bool table = false;
  std::vector<ListColumnSpec> columns;
  // Called with a row and a column to fetch a cell's text on demand. It may be empty, so readers
  // test it before the call.
  ListCellSource cell;
  int tablerows = 0;
  int sortcolumn = -1;
  bool ascending = true;
};

// A default Window is a window that does not exist. WindowClose and WindowDestroy rely on this and
// assign a fresh one.
struct Window {
  bool exists = false;
  bool shown = false;
  std::string title;
  headless::Rect rect;
};

struct MenuItem {
  int checked = 0;
  bool enabled = true;
  std::string label;
};

// The whole state of the fake screen. It is kept in one struct so that headless::Reset can restore
// the defaults with a single assignment; a field added here is reset along with the others.
struct Model {
  // The log of recorded calls, in the order they were made. It grows until Reset.
  std::vector<headless::Call> calls;
  // Keyed by window and id together, so the same id in two windows names two separate controls.
  std::map<std::pair<int, int>, Control> controls;
  // Indexed directly by window number, so a number that comes from a caller has to pass
  // ValidWindow first.
  Window windows[kWindowCount];
  std::map<int, MenuItem> menu;
  std::deque<int> messageanswers;
  // Scripted answers, taken from the front. An entry without a value is a scripted cancel, which
  // differs from an empty queue only in that it is used up.
  std::deque<std::optional<std::string>> fileanswers;
  std::deque<std::optional<std::vector<std::string>>> multianswers;
  std::deque<std::optional<std::string>> diranswers;
  // Timer id to its interval in milliseconds. An id that is absent is not armed.
  std::map<int, int> timers;
  std::deque<std::function<void()>> posted;
  int displayw = 1280, displayh = 1024;
  int areax = 0, areay = 0, areaw = 1280, areah = 1024;  // the work area
  bool shift = false;
  // Selections made by ListSelect that ListTakeProgramSelection has not yet taken.
  int programselections = 0;
  std::pair<int, int> focus{-1, -1};  // window and id of the last ControlSetFocus
};

// The model is shared: ShowWarning may come from the play thread.
std::recursive_mutex g_mutex;
// Touch this only while holding g_mutex. The mutex is recursive because locked functions call each
// other, for example WindowMove calls WindowExists and svViewReadme calls MakeWindow.
Model g_model;
// A default id matches no running thread and means that no GUI thread has been marked. It lies
// outside Model, so Reset keeps the marked thread.
std::thread::id g_guithread;
// Set while AppYield runs posted functions, to stop a nested AppYield from draining the queue
// again.
bool g_inyield = false;

using Lock = std::lock_guard<std::recursive_mutex>;

// Appends a call to the log; the caller holds g_mutex. A null text is stored as an empty string.
// Setters record before they look the control up, so a call on a missing window still shows in the
// log.
void Record(const char* name, int window, int id, const char* text = nullptr, int value = 0) {
  g_model.calls.push_back({name, window, id, text ? text : "", value});
}

// Tests the range only, not whether the window exists. It must come first in a condition, since
// the windows array is indexed right after it.
bool ValidWindow(int window) { return window >= 0 && window < kWindowCount; }

// The control for a setter, or null (logged) when its window does not exist.
Control* Find(const char* failure, int window, int id, bool create) {
  // The window is checked before the map, so a control left over from a closed window is not found
  // while that window is gone.
  if (!ValidWindow(window) || !g_model.windows[window].exists) {
    svLog("%s window=%d item=%d", failure, window, id);
    return nullptr;
  }
  auto it = g_model.controls.find({window, id});
  if (it != g_model.controls.end()) return &it->second;
  // Getters pass create as false, so reading a control never adds it to the model.
  if (!create) {
    svLog("%s window=%d item=%d", failure, window, id);
    return nullptr;
  }
  // The index operator inserts a default Control. Map nodes do not move when others are added, so
  // the pointer stays good until Reset; use it only under the caller's lock.
  return &g_model.controls[{window, id}];
}

// The shared body of the text setters: lock, record under the public name, then store. The failure
// text is passed in because it differs per function, "nopb" for some and "nocb" for others.
void SetCtrlText(const char* name, const char* failure, int window, int id, const char* text) {
  Lock lock(g_mutex);
  Record(name, window, id, text);
  if (Control* c = Find(failure, window, id, true)) c->text = text ? text : "";
}

// Like SetCtrlText, but for the number of a slider, gauge, check box or popup. The value is logged
// and stored as given, so a caller that limits it must do so before the call.
void SetCtrlValue(const char* name, const char* failure, int window, int id, int value) {
  Lock lock(g_mutex);
  Record(name, window, id, nullptr, value);
  if (Control* c = Find(failure, window, id, true)) c->value = value;
}

void SetCtrlEnabled(const char* name, const char* failure, int window, int id, bool on) {
  Lock lock(g_mutex);
  Record(name, window, id, nullptr, on);
  if (Control* c = Find(failure, window, id, true)) c->enabled = on;
}

// Returns 0 when the window or the control is missing, so a result of 0 alone does not tell a
// missing control from one set to 0; the log does.
int GetCtrlValue(const char* name, const char* failure, int window, int id) {
  Lock lock(g_mutex);
  Record(name, window, id);
  Control* c = Find(failure, window, id, false);
  return c ? c->value : 0;
}

// The menu bar counts as part of the main window: menu state can be changed only while that window
// exists. The caller holds g_mutex.
bool MenuBarExists() { return g_model.windows[WINDOWMAIN].exists; }

// The shared body of the window makers. Returns 0 when the window was made and 1 when it was not,
// either because the main window is missing or because this one exists already. The window number
// is not range checked, so pass one of the WINDOW constants.
int MakeWindow(const char* maker, int window, const char* title) {
  Lock lock(g_mutex);
  Record(maker, window, -1, title);
  // The main window has to be made first; it alone is exempt from this test.
  if (window != WINDOWMAIN && !g_model.windows[WINDOWMAIN].exists) {
    svLog("%s no App window", maker);
    return 1;
  }
  if (g_model.windows[window].exists) {
    svLog("%s already made", maker);
    return 1;
  }
  Window& w = g_model.windows[window];
  w.exists = true;
  // The main window is shown at once. Another window is shown only if the main window is shown at
  // this moment; one made while the main window is hidden stays hidden until WindowShow.
  w.shown = window == WINDOWMAIN || g_model.windows[WINDOWMAIN].shown;
  w.title = title;
  return 0;
}

// Puts the program title into a format that must hold exactly one %s. A result longer than the
// buffer is cut to kMessageSize - 1 bytes.
std::string Titled(const char* format) {
  char buf[kMessageSize];
  std::snprintf(buf, sizeof buf, format, g_title.c_str());
  return buf;
}

}  // namespace

// ---- Push buttons --------------------------------------------------------------------
void PushButtonPaintUp(int w, int id) {
  Lock lock(g_mutex);
  Record("PushButtonPaintUp", w, id);
  if (Control* c = Find("PushButtonPaintUp nopb", w, id, true)) c->down = false;
}
void PushButtonPaintDown(int w, int id) {
  Lock lock(g_mutex);
  Record("PushButtonPaintDown", w, id);
  if (Control* c = Find("PushButtonPaintDown nopb", w, id, true)) c->down = true;
}
void PushButtonEnable(int w, int id) {
  SetCtrlEnabled("PushButtonEnable", "PushButtonEnable nopb", w, id, true);
}
void PushButtonDisable(int w, int id) {
  SetCtrlEnabled("PushButtonDisable", "PushButtonDisable nopb", w, id, false);
}
// Only leaves a log entry and makes sure the control exists. No click handler runs, so a test that
// wants the effect has to call the handler itself.
void PushButtonSimulateClick(int w, int id) {
  Lock lock(g_mutex);
  Record("PushButtonSimulateClick", w, id);
  Find("PushButtonSimulateClick nocb", w, id, true);
}
void PushButtonSetDescriptor(int w, int id, const char* text) {
  SetCtrlText("PushButtonSetDescriptor", "PushButtonSetDescriptor nocb", w, id, text);
}

// ---- Popup buttons -------------------------------------------------------------------
void PopupButtonEnable(int w, int id) {
  SetCtrlEnabled("PopupButtonEnable", "PopupButtonEnable nocb", w, id, true);
}
void PopupButtonDisable(int w, int id) {
  SetCtrlEnabled("PopupButtonDisable", "PopupButtonDisable nocb", w, id, false);
}
void PopupButtonClear(int w, int id) {
  Lock lock(g_mutex);
  Record("PopupButtonClear", w, id);
  if (Control* c = Find("PopupButtonClear nocb", w, id, true)) c->choices.clear();
}
void PopupButtonAppend(int w, int id, const char* text) {
  Lock lock(g_mutex);
  Record("PopupButtonAppend", w, id, text);
  if (Control* c = Find("PopupButtonAppend nocb", w, id, true))
    c->choices.push_back(text ? text : "");
}
void PopupButtonSetValue(int w, int id, int index) {
  SetCtrlValue("PopupButtonSetValue", "PopupButtonSetValue nocb", w, id, index);
}

// ---- Texts -------------------------------------------------------------------------------
void StaticTextSetText(int w, int id, const char* text) {
  SetCtrlText("StaticTextSetText", "StaticTextSetText nocb", w, id, text);
}
// Stored as text, so a test reads it back with ControlText and not ControlValue. The longest int,
// -2147483648, takes 11 characters and the terminator, which fits in 16.
void StaticTextSetValue(int w, int id, int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  SetCtrlText("StaticTextSetValue", "StaticTextSetValue nocb", w, id, buf);
}
void EditTextSetText(int w, int id, const char* text) {
  SetCtrlText("EditTextSetText", "EditTextSetText nocb", w, id, text);
}
void EditTextGetText(int w, int id, char* buffer, std::size_t size, std::size_t* length) {
  Lock lock(g_mutex);
  Record("EditTextGetText", w, id, nullptr, static_cast<int>(size));
  // Set before the lookup, so that a missing control or an unusable buffer reports length 0. The
  // buffer itself is left untouched in those cases.
  if (length) *length = 0;
  Control* c = Find("EditTextGetText nocb", w, id, false);
  if (!c || buffer == nullptr || size == 0) return;
  // One byte is kept for the terminator. With the 3-byte text "aé" and size 3, n starts at 2; byte
  // 2 is a continuation byte, so n drops to 1 and the result is "a" with length 1. When the whole
  // text fits, n equals the text size and the loop below does not run.
  std::size_t n = std::min(c->text.size(), size - 1);
  // Never end inside a UTF-8 sequence: back up over continuation bytes.
  while (n > 0 && n < c->text.size() &&
         (static_cast<unsigned char>(c->text[n]) & 0xC0) == 0x80)
    --n;
  std::memcpy(buffer, c->text.data(), n);
  buffer[n] = '\0';
  if (length) *length = n;
}

// ---- Lists ---------------------------------------------------------------------------------
void ListAppend(int w, int id, const char* text) {
  Lock lock(g_mutex);
  Record("ListAppend", w, id, text);
  if (Control* c = Find("ListAppend nocb", w, id, true)) c->rows.push_back(text ? text : "");
}
void ListClear(int w, int id) {
  Lock lock(g_mutex);
  Record("ListClear", w, id);
  // Also turns a table back into a plain list. Dropping the cell source matters: it is a callable
  // that may hold on to data of whoever set it.
  if (Control* c = Find("ListClear nocb", w, id, true)) {
    c->rows.clear();
    c->selected = -1;
    c->table = false;
    c->columns.clear();
    c->cell = nullptr;
    c->tablerows = 0;
    c->sortcolumn = -1;
  }
}
int ListGetRowSelected(int w, int id) {
  Lock lock(g_mutex);
  Record("ListGetRowSelected", w, id);
  Control* c = Find("ListGetRowSelected nocb", w, id, false);
  return c ? c->selected : -1;
}
// Scrolling is not modelled; the row can be seen only in the call log.
void ListEnsureVisible(int w, int id, int row) {
  Lock lock(g_mutex);
  Record("ListEnsureVisible", w, id, nullptr, row);
  Find("ListEnsureVisible nocb", w, id, true);
}
void ListSelect(int w, int id, int row) {
  Lock lock(g_mutex);
  Record("ListSelect", w, id, nullptr, row);
  Control* c = Find("ListSelect nocb", w, id, true);
  // As on the screen: selecting the selected row again makes no selection event, so it
  // is not counted either.
  const int count = c == nullptr ? 0 : c->table ? c->tablerows : static_cast<int>(c->rows.size());
  // With 3 rows and nothing selected, selecting row 1 adds one to the counter; selecting row 1
  // again, or row 3, changes nothing. A row outside the list leaves the old selection in place.
  if (c && row >= 0 && row < count && c->selected != row) {
    ++g_model.programselections;
    c->selected = row;
  }
}
// The caller's buffer must hold kListTextMax + 1 bytes, since no size is passed. For a table the
// text is that of column 0. On failure the buffer is not written.
void ListGetText(int w, int id, int row, char* buffer) {
  Lock lock(g_mutex);
  Record("ListGetText", w, id, nullptr, row);
  Control* c = Find("ListGetText nocb", w, id, false);
  if (!c) return;
  const int count = c->table ? c->tablerows : static_cast<int>(c->rows.size());
  if (buffer == nullptr || row < 0 || row >= count || (c->table && !c->cell)) {
    svLog("ListGetText failed to get text");
    return;
  }
  // The cell source runs while g_mutex is held. It may call back into this layer on the same
  // thread, as the mutex is recursive, but must not wait for another thread that needs the lock.
  const std::string text = c->table ? c->cell(row, 0) : c->rows[row];
  std::size_t n = std::min<std::size_t>(text.size(), kListTextMax);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}
// The header text lands in the control's text, whatever the column, so ControlText gives the
// header set last.
void ListSetHeader(int w, int id, int column, const char* text) {
  SetCtrlText("ListSetHeader", "ListSetHeader nocb", w, id, text);
  (void)column;
}
void ListWindowRefresh(int what) {
  Lock lock(g_mutex);
  Record("ListWindowRefresh", WINDOWLIST, -1, nullptr, what);
}
// Replaces the contents and clears the selection and sort mark, so ListSetSortMark and ListSelect
// have to come after it. A negative row count is stored as 0.
void ListSetTable(int w, int id, const std::vector<ListColumnSpec>& columns, int rows,
                  ListCellSource cell) {
  Lock lock(g_mutex);
  Record("ListSetTable", w, id, nullptr, rows);
  if (Control* c = Find("ListSetTable nocb", w, id, true)) {
    c->rows.clear();
    c->table = true;
    c->columns = columns;
    c->cell = std::move(cell);
    c->tablerows = std::max(rows, 0);
    c->selected = -1;
    c->sortcolumn = -1;
  }
}
void ListSetRowCount(int w, int id, int rows) {
  Lock lock(g_mutex);
  Record("ListSetRowCount", w, id, nullptr, rows);
  if (Control* c = Find("ListSetRowCount nocb", w, id, true)) {
    // A new count drops the selection, as the old index may now mean another row or none. Setting
    // the same count again, say 5 on a table of 5, keeps it.
    if (c->tablerows != rows) c->selected = -1;
    c->tablerows = std::max(rows, 0);
  }
}
void ListSetSortMark(int w, int id, int column, bool ascending) {
  Lock lock(g_mutex);
  Record("ListSetSortMark", w, id, nullptr, column);
  if (Control* c = Find("ListSetSortMark nocb", w, id, true)) {
    c->sortcolumn = column;
    c->ascending = ascending;
  }
}
// Takes one pending selection per call and returns whether there was one. After two ListSelect
// calls that changed the selection it returns true twice, then false. It is not recorded in the
// call log.
bool ListTakeProgramSelection() {
  Lock lock(g_mutex);
  if (g_model.programselections <= 0) return false;
  --g_model.programselections;
  return true;
}

// ---- Focus and images ------------------------------------------------------------------
void ControlSetFocus(int w, int id) {
  Lock lock(g_mutex);
  Record("ControlSetFocus", w, id);
  // Focus moves only when the window exists; a failed call leaves the earlier focus.
  if (Find("ControlSetFocus nocb", w, id, true)) g_model.focus = {w, id};
}
void ControlShow(int w, int id, int shown) {
  Lock lock(g_mutex);
  Record("ControlShow", w, id, nullptr, shown);
  if (Control* c = Find("ControlShow nocb", w, id, true)) c->shown = shown != 0;
}
void ImageSetFile(int w, int id, const char* path) {
  SetCtrlText("ImageSetFile", "ImageSetFile nocb", w, id, path);
}

// ---- Check buttons ---------------------------------------------------------------------
void CheckBoxSetValue(int w, int id, int flag) {
  // Any nonzero flag becomes 1, in the call log as well as in the control.
  SetCtrlValue("CheckBoxSetValue", "CheckBoxSetValue nocb", w, id, flag != 0);
}
int CheckBoxGetValue(int w, int id) {
  return GetCtrlValue("CheckBoxGetValue", "CheckBoxGetValue nocb", w, id);
}
void CheckBoxSetDescriptor(int w, int id, const char* text) {
  SetCtrlText("CheckBoxSetDescriptor", "CheckBoxSetDescriptor nocb", w, id, text);
}
void CheckBoxHide(int w, int id) {
  Lock lock(g_mutex);
  Record("CheckBoxHide", w, id);
  if (Control* c = Find("CheckBoxHide nocb", w, id, true)) c->shown = false;
}
void CheckBoxShow(int w, int id) {
  Lock lock(g_mutex);
  Record("CheckBoxShow", w, id);
  if (Control* c = Find("CheckBoxShow nocb", w, id, true)) c->shown = true;
}

// ---- Sliders -----------------------------------------------------------------------------
int HSliderGetValue(int w, int id) {
  return GetCtrlValue("HSliderGetValue", "HSliderGetValue nocb", w, id);
}
void HSliderSetValue(int w, int id, int value) {
  SetCtrlValue("HSliderSetValue", "HSliderSetValue nocb", w, id, value);
}
int SliderGetValue(int w, int id) {
  return GetCtrlValue("SliderGetValue", "SliderGetValue nocb", w, id);
}
void SliderSetValue(int w, int id, int value) {
  SetCtrlValue("SliderSetValue", "SliderSetValue nocb", w, id, value);
}
// Limited to 0 through 1000 before it is recorded, so a call with 1200 shows 1000 in the log too.
void GaugeSetValue(int w, int id, int permille) {
  SetCtrlValue("GaugeSetValue", "GaugeSetValue nocb", w, id, std::clamp(permille, 0, 1000));
}
void SliderEnable(int w, int id) { SetCtrlEnabled("SliderEnable", "SliderEnable nocb", w, id, true); }
void SliderDisable(int w, int id) {
  SetCtrlEnabled("SliderDisable", "SliderDisable nocb", w, id, false);
}

// ---- Windows -------------------------------------------------------------------------------
bool WindowExists(int w) {
  Lock lock(g_mutex);
  return ValidWindow(w) && g_model.windows[w].exists;
}
void WindowMove(int w, int x, int y) {
  Lock lock(g_mutex);
  // A call entry holds a single number, so only x is logged here; a test reads the full position
  // with WindowRect. WindowSetSize logs only the width in the same way.
  Record("WindowMove", w, -1, nullptr, x);
  if (!WindowExists(w)) {
    svLog("%s window=%d item=%d", "WindowMove no window", w, 0);
    return;
  }
  g_model.windows[w].rect.x = x;
  g_model.windows[w].rect.y = y;
}
void WindowSetSize(int w, int width, int height) {
  Lock lock(g_mutex);
  Record("WindowSetSize", w, -1, nullptr, width);
  if (!WindowExists(w)) return;
  g_model.windows[w].rect.w = width;
  g_model.windows[w].rect.h = height;
}
void WindowShow(int w) {
  Lock lock(g_mutex);
  Record("WindowShow", w, -1);
  if (!WindowExists(w)) {
    svLog("%s window=%d item=%d", "WindowShow no window", w, 0);
    return;
  }
  g_model.windows[w].shown = true;
}
void WindowSetTitle(int w, const char* text) {
  Lock lock(g_mutex);
  Record("WindowSetTitle", w, -1, text);
  if (!WindowExists(w)) {
    svLog("%s window=%d item=%d", "WindowSetTitle no window", w, 0);
    return;
  }
  g_model.windows[w].title = text ? text : "";
}
std::string WindowGetTitle(int w) {
  Lock lock(g_mutex);
  if (!WindowExists(w)) {
    svLog("%s window=%d item=%d", "WindowGetTitle no window", w, 0);
    return "";
  }
  return g_model.windows[w].title;
}
// Returns 0 on success and 1 on failure. The four outputs are written together or not at all.
int WindowGetCoordinates(int w, int* x, int* y, int* width, int* height) {
  Lock lock(g_mutex);
  Record("WindowGetCoordinates", w, -1);
  if (!WindowExists(w)) {
    svLog("%s window=%d item=%d", "WindowGetCoordinates no window", w, 0);
    return 1;
  }
  if (!x || !y || !width || !height) {
    svLog("WindowGetCoordinates bad pos or size parameter");
    return 1;
  }
  const headless::Rect& r = g_model.windows[w].rect;
  *width = r.w;
  *height = r.h;
  *x = r.x;
  *y = r.y;
  return 0;
}
int WindowIsShown(int w) {
  Lock lock(g_mutex);
  // The conditional applies to the whole "exists and shown" test. WindowExists comes first and
  // keeps an invalid number from indexing the array.
  return WindowExists(w) && g_model.windows[w].shown ? 1 : 0;
}
void WindowClose(int w) {
  Lock lock(g_mutex);
  Record("WindowClose", w, -1);
  // The title, position and shown flag are lost, but the window's controls stay in the map: a
  // window made again under this number finds their old texts and values.
  if (WindowExists(w)) g_model.windows[w] = Window{};
}
void WindowDestroy(int w) {
  Lock lock(g_mutex);
  Record("WindowDestroy", w, -1);
  if (WindowExists(w)) g_model.windows[w] = Window{};
}
// Writes whichever pointer is not null and returns the display width in either case.
// DisplayGetWorkArea is stricter and writes nothing if one of its pointers is null.
int DisplayGetSize(int* width, int* height) {
  Lock lock(g_mutex);
  if (!width || !height) svLog("DisplayGetSize null x or y parameter");
  if (width) *width = g_model.displayw;
  if (height) *height = g_model.displayh;
  return g_model.displayw;
}
void DisplayGetWorkArea(int* x, int* y, int* width, int* height) {
  Lock lock(g_mutex);
  if (!x || !y || !width || !height) {
    svLog("DisplayGetWorkArea null parameter");
    return;
  }
  *x = g_model.areax;
  *y = g_model.areay;
  *width = g_model.areaw;
  *height = g_model.areah;
}
int WindowStoredHeightOffset(int) { return 0; }

// ---- Window makers -------------------------------------------------------------------------
int MainWindowMake() {
  return MakeWindow("MainWindowMake", WINDOWMAIN, g_title.c_str());
}
int ListWindowMake() { return MakeWindow("ListWindowMake", WINDOWLIST, Titled("%s List").c_str()); }
int EqualizerWindowMake() {
  return MakeWindow("EqualizerWindowMake", WINDOWEQ, Titled("%s Equalizer").c_str());
}
int EffectsWindowMake() {
  return MakeWindow("EffectsWindowMake", WINDOWFX, Titled("%s Effects").c_str());
}
int AdvancedWindowMake() {
  return MakeWindow("AdvancedWindowMake", WINDOWADVANCED, Titled("%s Advanced Settings").c_str());
}
int FileOutWindowMake() {
  return MakeWindow("FileOutWindowMake", WINDOWOUT1, Titled("%s File Output").c_str());
}
int PromptNumWindowMake() {
  return MakeWindow("PromptNumWindowMake", WINDOWPROMPTNUM, Titled("%s Prompt Number").c_str());
}
int svViewCatalog(const char* path) {
  (void)path;
  return MakeWindow("svViewCatalog", WINDOWCATALOG, "Sonivar CATALOG");
}
int svViewLog(const char* path) {
  (void)path;
  return MakeWindow("svViewLog", WINDOWLOG, "Sonivar LOG");
}
int svEditKeyBindings(const char* path) {
  (void)path;
  return MakeWindow("svEditKeyBindings", WINDOWKEYS, "Sonivar Key Bindings");
}
int svViewReadme(const char* path) {
  Lock lock(g_mutex);
  // Asking again for an open readme counts as success and leaves no log entry, whereas MakeWindow
  // would return 1.
  if (g_model.windows[WINDOWREADME].exists) return 0;
  // MakeWindow records the title, not the path, so the path gets an entry of its own. It is there
  // even if making the window then fails.
  Record("svViewReadmePath", WINDOWREADME, -1, path);
  return MakeWindow("svViewReadme", WINDOWREADME, "Sonivar README");
}
int svViewAbout() {
  Lock lock(g_mutex);
  if (g_model.windows[WINDOWABOUT].exists) return 0;
  return MakeWindow("svViewAbout", WINDOWABOUT, "About Sonivar");
}

// ---- Menus ---------------------------------------------------------------------------------
void MenuCheck(int menu, int item, int flag) {
  Lock lock(g_mutex);
  Record("MenuCheck", menu, item, nullptr, flag);
  if (MenuBarExists()) g_model.menu[item].checked = flag != 0;
}
int MenuIsChecked(int menu, int item) {
  Lock lock(g_mutex);
  (void)menu;
  return MenuBarExists() ? g_model.menu[item].checked : 0;
}
void MenuEnable(int menu, int item) {
  Lock lock(g_mutex);
  Record("MenuEnable", menu, item);
  if (MenuBarExists()) g_model.menu[item].enabled = true;
}
void MenuDisable(int menu, int item) {
  Lock lock(g_mutex);
  Record("MenuDisable", menu, item);
  if (MenuBarExists()) g_model.menu[item].enabled = false;
}
void MenuSetLabel(int item, const char* text) {
  Lock lock(g_mutex);
  Record("MenuSetLabel", -1, item, text);
  if (MenuBarExists()) g_model.menu[item].label = text ? text : "";
}
// A label that does not fit is cut and still terminated. With no main window, or for an item never
// labelled, the result is an empty string.
void MenuGetLabel(int item, char* buffer, std::size_t size) {
  Lock lock(g_mutex);
  if (buffer == nullptr || size == 0) return;
  std::string label = MenuBarExists() ? g_model.menu[item].label : "";
  std::snprintf(buffer, size, "%s", label.c_str());
}
void RecentMenuRefresh() {
  Lock lock(g_mutex);
  Record("RecentMenuRefresh", -1, -1);
}

// ---- Dialogs and message boxes --------------------------------------------------------------
int FileDialog(std::string* path, int window, const char* message, const char* folder,
               const char* file, const char* wildcard, int flags) {
  Lock lock(g_mutex);
  (void)folder, (void)file, (void)wildcard;
  Record("FileDialog", window, -1, message, flags);
  // With nothing scripted the dialog acts as cancelled and returns 1, so a test never blocks on
  // it.
  if (g_model.fileanswers.empty()) return 1;
  std::optional<std::string> answer = g_model.fileanswers.front();
  // The answer is used up even when it is a cancel or path is null, so later dialogs stay in step
  // with the script. On a cancel the caller's path is unchanged.
  g_model.fileanswers.pop_front();
  if (!answer || !path) return 1;
  *path = *answer;
  return 0;
}
int svFileDialog(FileDialogResult* result, int window, const char* message, const char* folder,
                 const char* file, const char* wildcard, int flags) {
  Lock lock(g_mutex);
  (void)folder, (void)file, (void)wildcard;
  Record("svFileDialog", window, -1, message, flags);
  if (g_model.multianswers.empty()) return 1;
  auto answer = g_model.multianswers.front();
  g_model.multianswers.pop_front();
  if (!answer || !result) return 1;
  result->paths = *answer;
  // The caller gets the paths in sorted order whatever order the test scripted: "b", "a" arrives
  // as "a", "b".
  std::sort(result->paths.begin(), result->paths.end());
  return 0;
}
void svFileDialogFree(FileDialogResult* result) {
  if (result) result->paths.clear();
}
int DirDialog(std::string* path, const char* message) {
  Lock lock(g_mutex);
  Record("DirDialog", -1, -1, message);
  if (g_model.diranswers.empty()) return 1;
  std::optional<std::string> answer = g_model.diranswers.front();
  g_model.diranswers.pop_front();
  if (!answer || !path) return 1;
  *path = *answer;
  return 0;
}
int ShowMessage(const char* text, const char* caption, int flags) {
  std::string t = text ? text : "";
  if (!IsGuiThread()) {
    // Boxes run on the GUI thread only; the caller goes on without an answer.
    std::string c = caption ? caption : "";
    // The strings are captured as copies because the caller's pointers may be gone when the
    // function runs. The scripted answer is taken then, by the posted call, and reaches nobody;
    // the calling thread has already got SV_NO.
    PostToGui([t, c, flags] { ShowMessage(t.c_str(), c.c_str(), flags); });
    return SV_NO;
  }
  Lock lock(g_mutex);
  char full[kMessageSize];
  std::snprintf(full, sizeof full, "%s : %s", g_title.c_str(), caption ? caption : "");
  // Two entries per box: the text with the flags, then the title and caption joined. A test looks
  // the second up under "ShowMessageCaption".
  Record("ShowMessage", -1, -1, t.c_str(), flags);
  Record("ShowMessageCaption", -1, -1, full);
  if (g_model.messageanswers.empty()) return SV_NO;
  int answer = g_model.messageanswers.front();
  g_model.messageanswers.pop_front();
  // Any scripted answer other than SV_YES comes back as SV_NO.
  return answer == SV_YES ? SV_YES : SV_NO;
}
void ShowWarning(const char* text) {
  std::string t = text ? text : "";
  if (!IsGuiThread()) {
    PostToGui([t] { ShowWarning(t.c_str()); });
    return;
  }
  Lock lock(g_mutex);
  // headless::Warnings collects these entries by name. A warning from another thread appears there
  // only after the posted functions have run.
  Record("ShowWarning", -1, -1, t.c_str(), SV_OK | SV_ICON_EXCLAMATION);
}

// ---- Timers ---------------------------------------------------------------------------------
static void ArmTimer(const char* name, int timerid, int ms) {
  Lock lock(g_mutex);
  Record(name, -1, timerid, nullptr, ms);
  g_model.timers[timerid] = ms;
}
void TimerStartListChange(int ms) { ArmTimer("TimerStartListChange", TIMER_LISTCHANGE, ms); }
void TimerStartPlayLoop(int ms) { ArmTimer("TimerStartPlayLoop", TIMER_PLAYLOOP, ms); }
void TimerStartPlayClick(int ms) { ArmTimer("TimerStartPlayClick", TIMER_PLAYCLICK, ms); }
void TimerStartStopClick(int ms) { ArmTimer("TimerStartStopClick", TIMER_STOPCLICK, ms); }
void TimerStopPlayLoop() {
  Lock lock(g_mutex);
  g_model.timers.erase(TIMER_PLAYLOOP);
}
void TimerStartTitleRestore(int ms) { ArmTimer("TimerStartTitleRestore", TIMER_TITLERESTORE, ms); }

// ---- Toolkit services -----------------------------------------------------------------------
void AppYield() {
  // Off the GUI thread this does nothing, so posted work stays on its own thread. The flag covers
  // a posted function that itself yields: without it the rest of the queue would run inside that
  // function.
  if (!IsGuiThread() || g_inyield) return;
  g_inyield = true;
  headless::RunPosted();
  g_inyield = false;
}
bool IsShiftDown() {
  Lock lock(g_mutex);
  return g_model.shift;
}
void MarkGuiThread() { g_guithread = std::this_thread::get_id(); }
bool IsGuiThread() {
  // Until MarkGuiThread has run, every thread passes as the GUI thread, so a test with one thread
  // needs no setup. Once it has run, only the marked thread passes.
  return g_guithread == std::thread::id() || g_guithread == std::this_thread::get_id();
}
void PostToGui(std::function<void()> fn) {
  Lock lock(g_mutex);
  g_model.posted.push_back(std::move(fn));
}

// ---- Test interface ---------------------------------------------------------------------------
namespace headless {

// Drops the log, controls, windows, scripts, timers and posted functions that have not run.
// Pointers into the old controls are dead afterwards.
void Reset() {
  Lock lock(g_mutex);
  g_model = Model{};
}
// Returns a copy, so the test can walk it without the lock while other threads go on recording.
std::vector<Call> Calls() {
  Lock lock(g_mutex);
  return g_model.calls;
}
std::vector<Call> CallsNamed(const std::string& name) {
  Lock lock(g_mutex);
  std::vector<Call> out;
  for (const Call& c : g_model.calls)
    if (c.name == name) out.push_back(c);
  return out;
}
std::vector<std::string> Warnings() {
  std::vector<std::string> out;
  for (const Call& c : CallsNamed("ShowWarning")) out.push_back(c.text);
  return out;
}
void ScriptMessageAnswer(int answer) {
  Lock lock(g_mutex);
  g_model.messageanswers.push_back(answer);
}
// Scripts one answer for FileDialog; pass no value for a cancel. Answers are used in the order
// scripted, and the multi-file and folder dialogs have queues of their own.
void ScriptFileDialog(std::optional<std::string> path) {
  Lock lock(g_mutex);
  g_model.fileanswers.push_back(std::move(path));
}
void ScriptMultiFileDialog(std::optional<std::vector<std::string>> paths) {
  Lock lock(g_mutex);
  g_model.multianswers.push_back(std::move(paths));
}
void ScriptDirDialog(std::optional<std::string> path) {
  Lock lock(g_mutex);
  g_model.diranswers.push_back(std::move(path));
}
void SetDisplaySize(int width, int height) {
  Lock lock(g_mutex);
  g_model.displayw = width;
  g_model.displayh = height;
  // The work area becomes the whole display again, so a test that wants a smaller one calls
  // SetWorkArea after this.
  g_model.areax = g_model.areay = 0;
  g_model.areaw = width;
  g_model.areah = height;
}
void SetWorkArea(int x, int y, int width, int height) {
  Lock lock(g_mutex);
  g_model.areax = x;
  g_model.areay = y;
  g_model.areaw = width;
  g_model.areah = height;
}
void SetShiftDown(bool down) {
  Lock lock(g_mutex);
  g_model.shift = down;
}
// Creates a control with default state, so that getters find it without a setter having run. An
// existing control is left as it is.
void AddControl(int window, int id) {
  Lock lock(g_mutex);
  g_model.controls[{window, id}];
}
// Lookup for the test side: it neither logs, records nor creates, and does not ask whether the
// window exists, so a test can check a control after its window closed. The caller holds g_mutex
// for as long as it uses the pointer.
static const Control* Peek(int window, int id) {
  auto it = g_model.controls.find({window, id});
  return it == g_model.controls.end() ? nullptr : &it->second;
}
std::string ControlText(int window, int id) {
  Lock lock(g_mutex);
  const Control* c = Peek(window, id);
  return c ? c->text : "";
}
int ControlValue(int window, int id) {
  Lock lock(g_mutex);
  const Control* c = Peek(window, id);
  return c ? c->value : 0;
}
bool ControlEnabled(int window, int id) {
  Lock lock(g_mutex);
  const Control* c = Peek(window, id);
  // A control never touched reports the same default as a new Control, here enabled; ControlShown
  // does likewise.
  return c ? c->enabled : true;
}
bool ControlShown(int window, int id) {
  Lock lock(g_mutex);
  const Control* c = Peek(window, id);
  return c ? c->shown : true;
}
std::vector<std::string> ListRows(int window, int id) {
  Lock lock(g_mutex);
  const Control* c = Peek(window, id);
  return c ? c->rows : std::vector<std::string>{};
}
// Builds the full table by calling the cell source row by row, under the lock: 2 rows of 3 columns
// make 6 calls. It gives an empty result for a plain list, whose rows come from ListRows.
std::vector<std::vector<std::string>> TableRows(int window, int id) {
  Lock lock(g_mutex);
  const Control* c = Peek(window, id);
  std::vector<std::vector<std::string>> rows;
  if (c == nullptr || !c->table || !c->cell) return rows;
  for (int r = 0; r < c->tablerows; ++r) {
    std::vector<std::string>& row = rows.emplace_back();
    for (int col = 0; col < static_cast<int>(c->columns.size()); ++col)
      row.push_back(c->cell(r, col));
  }
  return rows;
}
std::string TableCell(int window, int id, int row, int column) {
  Lock lock(g_mutex);
  const Control* c = Peek(window, id);
  if (c == nullptr || !c->table || !c->cell || row < 0 || row >= c->tablerows || column < 0 ||
      column >= static_cast<int>(c->columns.size()))
    return {};
  // The checks above keep the source from being asked for a cell outside the table; such a request
  // gives an empty string.
  return c->cell(row, column);
}
std::vector<ListColumnSpec> TableColumns(int window, int id) {
  Lock lock(g_mutex);
  const Control* c = Peek(window, id);
  return c != nullptr && c->table ? c->columns : std::vector<ListColumnSpec>{};
}
int TableRowCount(int window, int id) {
  Lock lock(g_mutex);
  const Control* c = Peek(window, id);
  return c != nullptr && c->table ? c->tablerows : 0;
}
std::pair<int, bool> TableSortMark(int window, int id) {
  Lock lock(g_mutex);
  const Control* c = Peek(window, id);
  return c != nullptr ? std::pair{c->sortcolumn, c->ascending} : std::pair{-1, true};
}
std::pair<int, int> FocusedControl() {
  Lock lock(g_mutex);
  return g_model.focus;
}
// Stands for a selection made by the user: unlike ListSelect it does not add to the program
// selections, so ListTakeProgramSelection will not report it. The row is stored without a range
// check.
void SetListSelection(int window, int id, int row) {
  Lock lock(g_mutex);
  g_model.controls[{window, id}].selected = row;
}
// Sets the state directly, without the main window rule of MakeWindow and without a log entry;
// title and position stay as they were. A window that does not exist is never marked shown.
void SetWindow(int window, bool exists, bool shown) {
  Lock lock(g_mutex);
  if (!ValidWindow(window)) return;
  g_model.windows[window].exists = exists;
  g_model.windows[window].shown = exists && shown;
}
std::string WindowTitle(int window) {
  Lock lock(g_mutex);
  return ValidWindow(window) ? g_model.windows[window].title : "";
}
Rect WindowRect(int window) {
  Lock lock(g_mutex);
  return ValidWindow(window) ? g_model.windows[window].rect : Rect{};
}
// Uses find, so looking does not add the item, and it needs no main window, unlike MenuIsChecked.
int MenuChecked(int item) {
  Lock lock(g_mutex);
  auto it = g_model.menu.find(item);
  return it == g_model.menu.end() ? 0 : it->second.checked;
}
bool MenuItemEnabled(int item) {
  Lock lock(g_mutex);
  auto it = g_model.menu.find(item);
  return it == g_model.menu.end() ? true : it->second.enabled;
}
// Looks without disarming. The -1 for "not armed" keeps a timer armed with 0 ms distinguishable.
int TimerArmed(int timerid) {
  Lock lock(g_mutex);
  auto it = g_model.timers.find(timerid);
  return it == g_model.timers.end() ? -1 : it->second;
}
// Reads the interval and disarms the timer in one step under the lock, as a one-shot timer would
// when it fires. A second call returns -1 unless the timer was armed again in between.
int TakeTimer(int timerid) {
  Lock lock(g_mutex);
  auto it = g_model.timers.find(timerid);
  if (it == g_model.timers.end()) return -1;
  int ms = it->second;
  g_model.timers.erase(it);
  return ms;
}
// Runs posted functions, oldest first, until the queue is empty, including those posted meanwhile.
// Once a GUI thread is marked, call it on that thread: elsewhere a posted ShowMessage or
// ShowWarning would post itself again and the loop would not end.
void RunPosted() {
  for (;;) {
    std::function<void()> fn;
    {
      Lock lock(g_mutex);
      if (g_model.posted.empty()) return;
      // The function is moved out and removed before it runs, so a nested RunPosted cannot run it
      // twice.
      fn = std::move(g_model.posted.front());
      g_model.posted.pop_front();
    }
    // Called after the lock is released, so other threads can post or record while it runs.
    fn();
  }
}

}  // namespace headless
