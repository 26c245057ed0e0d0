// The widget-access layer: the only road from the engine to the screen.
//
// The engine never holds a window or control pointer; it addresses a control by its
// window number (screen/ids.h) and its id inside that window. Two implementations sit
// behind these declarations: the wx one (the program and the GUI tests) and a headless
// one that records every call and answers dialogs from a script (engine tests).
//
// Contract common to all functions: they run on the GUI thread (ShowWarning and
// ShowMessage may be called from any thread, see below); a control or window that
// cannot be found is logged as "<failure text> window=%d item=%d" and the call does
// nothing; getters then return 0, -1 or an empty text as stated.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// ---- Push buttons ---------------------------------------------------------------
void PushButtonPaintUp(int window, int id);     // clear the forced-down mark, repaint
void PushButtonPaintDown(int window, int id);   // set the forced-down mark, repaint
void PushButtonEnable(int window, int id);
void PushButtonDisable(int window, int id);     // drawn pressed while disabled
void PushButtonSimulateClick(int window, int id);  // sends the button's click event
void PushButtonSetDescriptor(int window, int id, const char* text);

// ---- Popup buttons (read-only combo boxes) --------------------------------------
void PopupButtonEnable(int window, int id);
void PopupButtonDisable(int window, int id);
void PopupButtonClear(int window, int id);
void PopupButtonAppend(int window, int id, const char* text);  // null: empty choice
void PopupButtonSetValue(int window, int id, int index);

// ---- Texts ------------------------------------------------------------------------
void StaticTextSetText(int window, int id, const char* text);  // null: empty
void StaticTextSetValue(int window, int id, int value);        // "%d"
void EditTextSetText(int window, int id, const char* text);    // null: empty; no event
// Copies the value into buffer: at most size - 1 bytes, cut on a UTF-8 character
// boundary, always zero-terminated; size 0 writes nothing. *length gets the bytes copied.
void EditTextGetText(int window, int id, char* buffer, std::size_t size, std::size_t* length);

// ---- Lists (report mode, one column) ---------------------------------------------
inline constexpr int kListTextMax = 512;  // ListGetText copies at most this many bytes
void ListAppend(int window, int id, const char* text);
void ListClear(int window, int id);
int ListGetRowSelected(int window, int id);  // first selected row or -1
void ListEnsureVisible(int window, int id, int row);
void ListSelect(int window, int id, int row);  // counts one program-made selection
// Copies column 0 of row into buffer (at least kListTextMax + 1 bytes): at most
// kListTextMax bytes and a zero. A row out of range logs and leaves buffer untouched.
void ListGetText(int window, int id, int row, char* buffer);
void ListSetHeader(int window, int id, int column, const char* text);
// The List window sets its column to the stored width of the view now shown (what: 0).
void ListWindowRefresh(int what);
// Takes one count of program-made selections; true when there was one (the List
// window's selection handler ignores that event).
bool ListTakeProgramSelection();

// ---- Tables: a list of several columns whose cells it asks for as it draws them ------
struct ListColumnSpec {
  std::string title;
  int width = 100;     // pixels
  bool right = false;  // right-aligned (numbers, lengths)
};
// The text of a cell (row and column counted from 0), asked while the list draws the
// rows in view, on the GUI thread. It is kept until the next ListSetTable or ListClear.
using ListCellSource = std::function<std::string(int row, int column)>;
// Makes the list a table of these columns and rows rows drawn by cell; the selection
// and any sort mark go. ListClear makes it a one-column list again (ListAppend rows);
// ListGetText of a table gives its column 0.
void ListSetTable(int window, int id, const std::vector<ListColumnSpec>& columns, int rows,
                  ListCellSource cell);
// The table now has rows rows (a filter, tags that arrived): the rows in view are drawn
// again; the columns stay; the selection goes when rows changes.
void ListSetRowCount(int window, int id, int rows);
// The header's sort arrow on column (-1: none), pointing up when ascending.
void ListSetSortMark(int window, int id, int column, bool ascending);

// ---- Focus and images ---------------------------------------------------------------
// The control takes the keyboard focus (its window is raised first).
void ControlSetFocus(int window, int id);
// Shows the control (shown 1) or hides it (0).
void ControlShow(int window, int id, int shown);
// The image control shows the picture in the file at path (JPEG or PNG), scaled to fit;
// null, "" or a file that does not read as a picture: it shows nothing.
void ImageSetFile(int window, int id, const char* path);

// ---- Check buttons ----------------------------------------------------------------
void CheckBoxSetValue(int window, int id, int flag);  // sends no event
int CheckBoxGetValue(int window, int id);             // 0 or 1; 0 when not found
void CheckBoxSetDescriptor(int window, int id, const char* text);
void CheckBoxHide(int window, int id);
void CheckBoxShow(int window, int id);

// ---- Sliders ------------------------------------------------------------------------
int HSliderGetValue(int window, int id);              // 0 when not found
void HSliderSetValue(int window, int id, int value);  // clamped; sends no event
int SliderGetValue(int window, int id);
void SliderSetValue(int window, int id, int value);
void SliderEnable(int window, int id);
void SliderDisable(int window, int id);

// ---- Progress bars (range 0..1000) ----------------------------------------------------
void GaugeSetValue(int window, int id, int permille);  // clamped to 0..1000

// ---- Windows, by window number ------------------------------------------------------
bool WindowExists(int window);  // the window's slot is filled
void WindowMove(int window, int x, int y);
void WindowSetSize(int window, int width, int height);
void WindowShow(int window);
void WindowSetTitle(int window, const char* text);  // null: empty
std::string WindowGetTitle(int window);             // empty when the window is missing
// Reads size then position. Returns 0, or 1 when the window or a pointer is missing.
int WindowGetCoordinates(int window, int* x, int* y, int* width, int* height);
int WindowIsShown(int window);  // 1 when it exists and is shown
void WindowClose(int window);   // close event; the window's handler destroys it
void WindowDestroy(int window); // destroy at once, clear the slot
int DisplayGetSize(int* width, int* height);  // returns the width
// The work area of the display the main window is on (the first display before it is
// made): the screen less the desktop's panels and docks. All zero without a display.
void DisplayGetWorkArea(int* x, int* y, int* width, int* height);
// The height the window's frame takes beyond its stored height (the main window's menu
// bar); 0 for a missing window.
int WindowStoredHeightOffset(int window);

// ---- Window makers: 0 made, 1 failed (logged) ---------------------------------------
int MainWindowMake();
int ListWindowMake();
int EqualizerWindowMake();
int EffectsWindowMake();
int AdvancedWindowMake();
int FileOutWindowMake();
int PromptNumWindowMake();
int svViewCatalog(const char* path);
int svViewLog(const char* path);
int svEditKeyBindings(const char* path);
int svViewReadme(const char* path);
int svViewAbout();

// ---- Menus (menu index: ui_ids.h MenuIndex) -------------------------------------------
void MenuCheck(int menu, int item, int flag);
int MenuIsChecked(int menu, int item);
void MenuEnable(int menu, int item);
void MenuDisable(int menu, int item);
void MenuSetLabel(int item, const char* text);
void MenuGetLabel(int item, char* buffer, std::size_t size);  // "" without a menu bar
void RecentMenuRefresh();

// ---- Dialogs and message boxes ----------------------------------------------------------
// File dialog flags (bit values the engine passes).
inline constexpr int SV_FD_OPEN = 0x01;
inline constexpr int SV_FD_SAVE = 0x02;
inline constexpr int SV_FD_OVERWRITE_PROMPT = 0x04;
inline constexpr int SV_FD_FILE_MUST_EXIST = 0x10;
inline constexpr int SV_FD_CHANGE_DIR = 0x40;
// Message box flags and answers (the toolkit's values).
inline constexpr int SV_YES = 0x02;
inline constexpr int SV_OK = 0x04;
inline constexpr int SV_NO = 0x08;
inline constexpr int SV_YES_NO = SV_YES | SV_NO;
inline constexpr int SV_CANCEL = 0x10;
inline constexpr int SV_ICON_EXCLAMATION = 0x100;
inline constexpr int SV_ICON_QUESTION = 0x400;
inline constexpr int SV_ICON_INFORMATION = 0x800;

// Returns 0 and the chosen path (whole, never cut) on OK, else 1.
int FileDialog(std::string* path, int window, const char* message, const char* folder,
               const char* file, const char* wildcard, int flags);
// Several selections: on OK returns 0 with the chosen paths sorted; else 1.
struct FileDialogResult {
  std::vector<std::string> paths;
};
int svFileDialog(FileDialogResult* result, int window, const char* message,
                 const char* folder, const char* file, const char* wildcard, int flags);
void svFileDialogFree(FileDialogResult* result);
// Folder chooser with an empty start folder: 0 and the folder, else 1.
int DirDialog(std::string* path, const char* message);
// A modal message box captioned "<g_title> : <caption>": SV_YES (2) when the user
// answered Yes, else SV_NO (8). Off the GUI thread the box is posted to the GUI thread
// and the call returns SV_NO at once.
int ShowMessage(const char* text, const char* caption, int flags);
// The standard warning box: empty caption, OK, exclamation icon. Any thread. Declared
// with the platform services, which use it too.
#include "platform/warning.h"

// ---- Timers of the main window (one-shot, restarted when running) ---------------------
void TimerStartListChange(int ms);
void TimerStartPlayLoop(int ms);
void TimerStartPlayClick(int ms);
void TimerStartStopClick(int ms);
// Stops the play timer if it is running (a step that runs early makes its tick stale).
void TimerStopPlayLoop();
void TimerStartTitleRestore(int ms);

// ---- Toolkit services ---------------------------------------------------------------------
// Lets the toolkit dispatch its pending events once; a nested call returns at once.
void AppYield();
bool IsShiftDown();  // the Shift key is held at this moment
// The GUI thread is the thread that called MarkGuiThread (the startup does).
void MarkGuiThread();
bool IsGuiThread();
// Runs fn on the GUI thread later (at once when already there and no loop runs).
void PostToGui(std::function<void()> fn);
