// Test interface of the headless widget-access layer.
//
// The headless form keeps a model of every control the engine addresses (texts, values,
// check states, list rows, menu checks, window geometry), records every call in order,
// answers dialogs and message boxes from a script, and reports a fixed display size.
// Tests include this header; the program never does.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen/widget_access.h"

namespace headless {

// One recorded call of the access layer.
struct Call {
  std::string name;   // function name, e.g. "ShowWarning", "StaticTextSetText"
  int window = -1;    // window number, or -1
  int id = -1;        // control or menu item id, or -1
  std::string text;   // text argument (message, title, label, path)
  int value = 0;      // numeric argument (flag, value, ms, flags)
};

// Clears calls, controls, windows, menus, scripts and timers; display 1280 x 1024.
void Reset();
std::vector<Call> Calls();
// The calls with the given name, in order.
std::vector<Call> CallsNamed(const std::string& name);
// Texts of every ShowWarning, in order (ShowMessage texts are in Calls()).
std::vector<std::string> Warnings();

// Scripts, consumed in order. Without a scripted answer a message box answers No (8)
// and a dialog is cancelled.
void ScriptMessageAnswer(int answer);                      // SV_YES or SV_NO
void ScriptFileDialog(std::optional<std::string> path);    // nullopt: cancel
void ScriptMultiFileDialog(std::optional<std::vector<std::string>> paths);
void ScriptDirDialog(std::optional<std::string> path);

// The display's size; the work area becomes the whole of it.
void SetDisplaySize(int width, int height);
// The work area (the display less panels); 0, 0, 1280 x 1024 after Reset.
void SetWorkArea(int x, int y, int width, int height);
void SetShiftDown(bool down);

// Control model, keyed by (window, id). A control exists once the engine or a test has
// set it; getters of a control that does not exist log "nocb" as the wx form does.
void AddControl(int window, int id);
std::string ControlText(int window, int id);  // static, edit, descriptor texts
int ControlValue(int window, int id);         // slider, check, popup values
bool ControlEnabled(int window, int id);
bool ControlShown(int window, int id);  // true for a control never hidden
std::vector<std::string> ListRows(int window, int id);
void SetListSelection(int window, int id, int row);  // -1: none
// A table (ListSetTable): every cell of its rows as the source gives them now, its
// columns, its row count and its sort mark (column, ascending; -1 none).
std::vector<std::vector<std::string>> TableRows(int window, int id);
// One cell of a table as its source gives it now ("" outside the table).
std::string TableCell(int window, int id, int row, int column);
std::vector<ListColumnSpec> TableColumns(int window, int id);
int TableRowCount(int window, int id);
std::pair<int, bool> TableSortMark(int window, int id);
// The window and id of the control that took the focus last ({-1, -1}: none).
std::pair<int, int> FocusedControl();

// Windows: slots filled by the makers (or by a test).
void SetWindow(int window, bool exists, bool shown = true);
std::string WindowTitle(int window);
struct Rect { int x = 0, y = 0, w = 0, h = 0; };
Rect WindowRect(int window);

// Menus: every item exists once the main window exists.
int MenuChecked(int item);
bool MenuItemEnabled(int item);

// Timers: the ms each timer id was last armed with, or -1 when not armed. Take clears it.
int TimerArmed(int timerid);
int TakeTimer(int timerid);

// Functions posted to the GUI thread run on the next AppYield or RunPosted.
void RunPosted();

}  // namespace headless
