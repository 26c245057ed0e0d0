// The wx form of the widget-access layer: the controls, addressed by window number and
// control id.
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdio>

#include "platform/log.h"
#include "screen/widget_access.h"
#include "ui/access/wx_windows.h"
#include "ui/controls/check_button.h"
#include "ui/controls/cover_image.h"
#include "ui/controls/image_slider.h"
#include "ui/controls/push_button.h"
#include "ui/controls/row_list.h"

namespace {

// The control of type T with the id inside the window, or null (logged with the
// failure text) when the window or such a control is not there.
template <typename T>
T* Find(const char* failure, int window, int id) {
  // FindWindowById with a null parent searches every top-level window of the program, so a window
  // number with no live frame must stop here. Otherwise a control with the same id in another
  // window could be returned.
  wxFrame* frame = LiveWindow(window);
  T* found = nullptr;
  // The search goes down through nested panels. The cast makes a control of another type count as
  // missing, which is why callers that only enable, show or focus ask for wxWindow and so accept
  // any control.
  if (frame != nullptr) found = dynamic_cast<T*>(wxWindow::FindWindowById(id, frame));
  if (found == nullptr) svLog("%s window=%d item=%d", failure, window, id);
  return found;
}

// Selections made by ListSelect that the List window's handler has not taken yet.
int g_programselections = 0;

// Rows count from 0: with 3 rows, 0 to 2 pass while -1 and 3 fail, and an empty list has none. The
// -1 that ListGetRowSelected returns for no selection can thus be passed to ListEnsureVisible or
// ListSelect and does nothing.
bool RowExists(wxListCtrl* list, int row) { return row >= 0 && row < list->GetItemCount(); }

}  // namespace

// ---- Push buttons ---------------------------------------------------------------------
void PushButtonPaintUp(int window, int id) {
  if (auto* b = Find<PushButton>("PushButtonPaintUp nopb", window, id)) b->PaintUp();
}
void PushButtonPaintDown(int window, int id) {
  if (auto* b = Find<PushButton>("PushButtonPaintDown nopb", window, id)) b->PaintDown();
}
// Enabling also serves the toolkit's plain buttons (the File Output window's "Change
// folder").
void PushButtonEnable(int window, int id) {
  if (auto* b = Find<wxWindow>("PushButtonEnable nopb", window, id)) b->Enable(true);
}
void PushButtonDisable(int window, int id) {
  // Looked up as a wxWindow for the same reason as in PushButtonEnable, so the two reach the same
  // controls.
  if (auto* b = Find<wxWindow>("PushButtonDisable nopb", window, id)) b->Enable(false);
}
void PushButtonSimulateClick(int window, int id) {
  if (auto* b = Find<PushButton>("PushButtonSimulateClick nocb", window, id)) b->SimulateClick();
}
void PushButtonSetDescriptor(int window, int id, const char* text) {
  if (auto* b = Find<PushButton>("PushButtonSetDescriptor nocb", window, id))
    b->SetDescriptor(FromUtf8(text));
}

// ---- Popup buttons --------------------------------------------------------------------
void PopupButtonEnable(int window, int id) {
  if (auto* c = Find<wxComboBox>("PopupButtonEnable nocb", window, id)) c->Enable(true);
}
void PopupButtonDisable(int window, int id) {
  if (auto* c = Find<wxComboBox>("PopupButtonDisable nocb", window, id)) c->Enable(false);
}
void PopupButtonClear(int window, int id) {
  // The item count is 0 afterwards, so PopupButtonSetValue refuses every index until
  // PopupButtonAppend has added items: clear, append, then set.
  if (auto* c = Find<wxComboBox>("PopupButtonClear nocb", window, id)) c->Clear();
}
void PopupButtonAppend(int window, int id, const char* text) {
  if (auto* c = Find<wxComboBox>("PopupButtonAppend nocb", window, id)) c->Append(FromUtf8(text));
}
void PopupButtonSetValue(int window, int id, int index) {
  auto* c = Find<wxComboBox>("PopupButtonSetValue nocb", window, id);
  if (c == nullptr) return;
  // With 3 items only 0 to 2 are taken. The toolkit would read -1 as "select nothing"; here it is
  // logged and the old selection stays.
  if (index < 0 || index >= static_cast<int>(c->GetCount())) {
    svLog("PopupButtonSetValue bad index %d window=%d item=%d", index, window, id);
    return;
  }
  // Makes no selection event, so the popup's handler does not run for a value the program set.
  c->SetSelection(index);
}

// ---- Texts ------------------------------------------------------------------------------
void StaticTextSetText(int window, int id, const char* text) {
  if (auto* t = Find<wxStaticText>("StaticTextSetText nocb", window, id)) {
    t->SetLabelText(FromUtf8(text));  // shown as is: '&' is no mnemonic here
    t->Refresh();
  }
}
void StaticTextSetValue(int window, int id, int value) {
  if (auto* t = Find<wxStaticText>("StaticTextSetValue nocb", window, id)) {
    t->SetLabelText(wxString::Format("%d", value));
    t->Refresh();
  }
}
void EditTextSetText(int window, int id, const char* text) {
  // No text event: a field whose changes the engine follows (the List window's search)
  // must not hear its own setting back.
  if (auto* t = Find<wxTextCtrl>("EditTextSetText nocb", window, id)) t->ChangeValue(FromUtf8(text));
}
void EditTextGetText(int window, int id, char* buffer, std::size_t size, std::size_t* length) {
  // Set before the lookup, so a missing control or a null buffer leaves the caller a length of 0
  // and not an old value.
  if (length != nullptr) *length = 0;
  auto* t = Find<wxTextCtrl>("EditTextGetText nocb", window, id);
  if (t == nullptr || buffer == nullptr) return;
  std::size_t n = CopyUtf8(t->GetValue().utf8_string(), buffer, size);
  if (length != nullptr) *length = n;
}

// ---- Lists ----------------------------------------------------------------------------------
void ListAppend(int window, int id, const char* text) {
  auto* list = Find<wxListCtrl>("ListAppend nocb", window, id);
  if (list == nullptr) return;
  // A report list shows rows only under a column. ListClear leaves one behind; this covers a list
  // that was never cleared.
  if (list->GetColumnCount() == 0) list->InsertColumn(0, wxEmptyString);
  // A RowList gets its rows through its own calls here, in ListClear and in ListGetText; a plain
  // list control goes through the toolkit's. Adding to a RowList with InsertItem would go round
  // that.
  if (auto* rows = dynamic_cast<RowList*>(list))
    rows->AppendRow(FromUtf8(text));
  else
    list->InsertItem(list->GetItemCount(), FromUtf8(text));
}
void ListClear(int window, int id) {
  auto* list = Find<wxListCtrl>("ListClear nocb", window, id);
  if (list == nullptr) return;
  // Read before the columns are deleted below and given to the new column, so a column 240 wide is
  // still 240 after the clear. A list without columns starts at its header's width.
  int width = list->GetColumnCount() > 0 ? list->GetColumnWidth(0) : wxLIST_AUTOSIZE_USEHEADER;
  if (list->GetSelectedItemCount() > 0 && list->GetItemCount() > 0) list->EnsureVisible(0);
  if (auto* rows = dynamic_cast<RowList*>(list)) {
    // A table goes back to the one column it had before it became one.
    if (rows->IsTable()) width = rows->TextColumnWidth();
    rows->ClearRows();
  } else {
    list->DeleteAllItems();
  }
  // The mark set by ListSetSortMark belongs to a column, so it goes before the columns do.
  list->RemoveSortIndicator();
  list->DeleteAllColumns();
  // ListGetText refuses a list with no columns and ListSetHeader needs the column to exist, so a
  // cleared list always gets its one column back.
  list->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, width);
}
int ListGetRowSelected(int window, int id) {
  auto* list = Find<wxListCtrl>("ListGetRowSelected nocb", window, id);
  if (list == nullptr) return -1;
  // Searching from -1 starts at row 0, so with rows 2 and 5 selected the answer is 2. No selection
  // gives -1, the same as a missing list.
  long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (row < 0 && list->GetSelectedItemCount() > 0) svLog("ListGetRowSelected not found");
  return static_cast<int>(row);
}
void ListEnsureVisible(int window, int id, int row) {
  auto* list = Find<wxListCtrl>("ListEnsureVisible nocb", window, id);
  if (list != nullptr && RowExists(list, row)) list->EnsureVisible(row);
}
void ListSelect(int window, int id, int row) {
  auto* list = Find<wxListCtrl>("ListSelect nocb", window, id);
  if (list == nullptr || !RowExists(list, row)) return;
  // Selecting the row that is already selected makes no selection event, so it is not
  // counted either: the count must not swallow the user's next click.
  if (list->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) return;
  // Counted before the state changes, because the selection event can arrive inside SetItemState.
  // Its handler would otherwise find a count of 0 and take the selection for the user's.
  ++g_programselections;
  list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}
void ListGetText(int window, int id, int row, char* buffer) {
  auto* list = Find<wxListCtrl>("ListGetText nocb", window, id);
  if (list == nullptr) return;
  // On failure the buffer is not written, so the caller must not read it as text unless it filled
  // it beforehand.
  if (buffer == nullptr || !RowExists(list, row) || list->GetColumnCount() == 0) {
    svLog("ListGetText failed to get text");
    return;
  }
  auto* rows = dynamic_cast<RowList*>(list);
  const wxString text = rows != nullptr ? rows->RowText(row) : list->GetItemText(row, 0);
  // No size is passed in: the caller's buffer must have room for kListTextMax + 1 bytes.
  CopyUtf8(text.utf8_string(), buffer, kListTextMax + 1);
}
void ListSetHeader(int window, int id, int column, const char* text) {
  auto* list = Find<wxListCtrl>("ListSetHeader nocb", window, id);
  if (list == nullptr) return;
  wxListItem item;
  // Only the text is marked as set, so the column keeps its width and alignment.
  item.SetMask(wxLIST_MASK_TEXT);
  item.SetText(FromUtf8(text));
  // The range is tested first, so SetColumn never sees a bad column; both failures give the same
  // log line.
  if (column < 0 || column >= list->GetColumnCount() || !list->SetColumn(column, item))
    svLog("ListSetHeader failed to set header");
}
// Each true uses up one selection made by ListSelect: after two of them, two calls return true and
// the third false, meaning the user's. Ask once per selection event. The count is shared by all
// lists, not kept per window.
bool ListTakeProgramSelection() {
  if (g_programselections <= 0) return false;
  --g_programselections;
  return true;
}

// ---- Check buttons ---------------------------------------------------------------------------
void CheckBoxSetValue(int window, int id, int flag) {
  if (auto* c = Find<CheckButton>("CheckBoxSetValue nocb", window, id)) c->SetValue(flag != 0);
}
int CheckBoxGetValue(int window, int id) {
  auto* c = Find<CheckButton>("CheckBoxGetValue nocb", window, id);
  // A missing check button reads as 0, just like an unticked one; only the log tells them apart.
  return c != nullptr && c->GetValue() ? 1 : 0;
}
void CheckBoxSetDescriptor(int window, int id, const char* text) {
  if (auto* c = Find<CheckButton>("CheckBoxSetDescriptor nocb", window, id))
    c->SetDescriptor(FromUtf8(text));
}
void CheckBoxHide(int window, int id) {
  if (auto* c = Find<CheckButton>("CheckBoxHide nocb", window, id)) c->HideButton();
}
void CheckBoxShow(int window, int id) {
  if (auto* c = Find<CheckButton>("CheckBoxShow nocb", window, id)) c->ShowButton();
}

// ---- Sliders ------------------------------------------------------------------------------------
namespace {

// The failure text comes from the caller, so the log names the public function used. Reading also
// asks for a repaint, and a missing slider reads as 0.
int GetSlider(const char* failure, int window, int id) {
  auto* s = Find<ImageSlider>(failure, window, id);
  if (s == nullptr) return 0;
  s->Refresh();
  return s->GetValue();
}

void SetSlider(const char* failure, int window, int id, int value) {
  if (auto* s = Find<ImageSlider>(failure, window, id)) s->SetValue(value);
}

}  // namespace

// Both slider families drive the same ImageSlider control; only the name in the log differs.
int HSliderGetValue(int window, int id) { return GetSlider("HSliderGetValue nocb", window, id); }
void HSliderSetValue(int window, int id, int value) {
  SetSlider("HSliderSetValue nocb", window, id, value);
}
int SliderGetValue(int window, int id) { return GetSlider("SliderGetValue nocb", window, id); }
void SliderSetValue(int window, int id, int value) {
  SetSlider("SliderSetValue nocb", window, id, value);
}
void GaugeSetValue(int window, int id, int permille) {
  // The value is clamped but not scaled, so it is per mille only on a gauge with a range of 1000:
  // there 1200 shows as 1000 and -5 as 0.
  if (auto* g = Find<wxGauge>("GaugeSetValue nocb", window, id))
    g->SetValue(std::clamp(permille, 0, g->GetRange()));
}
void SliderEnable(int window, int id) {
  if (auto* s = Find<ImageSlider>("SliderEnable nocb", window, id)) s->Enable(true);
}
void SliderDisable(int window, int id) {
  if (auto* s = Find<ImageSlider>("SliderDisable nocb", window, id)) s->Enable(false);
}

// ---- Tables ------------------------------------------------------------------------------
void ListSetTable(int window, int id, const std::vector<ListColumnSpec>& columns, int rows,
                  ListCellSource cell) {
  // Only a RowList can become a table; a plain list control is logged as missing and left as it
  // is.
  auto* list = Find<RowList>("ListSetTable nocb", window, id);
  if (list == nullptr) return;
  std::vector<RowList::Column> shown;
  shown.reserve(columns.size());
  for (const ListColumnSpec& c : columns) shown.push_back({FromUtf8(c.title.c_str()), c.width, c.right});
  RowList::CellSource source;
  // Calling an empty std::function throws, so a table without a source gets one that returns blank
  // cells.
  if (cell) {
    // The closure takes over the caller's function and is handed to the list, so anything that
    // function refers to must stay valid for as long as the list may ask for cells.
    source = [cell = std::move(cell)](long row, long column) {
      return FromUtf8(cell(static_cast<int>(row), static_cast<int>(column)).c_str());
    };
  } else {
    source = [](long, long) { return wxString(); };
  }
  list->SetTable(shown, rows, std::move(source));
}
void ListSetRowCount(int window, int id, int rows) {
  // Changes the row count alone; the columns and cell source are those given to ListSetTable.
  if (auto* list = Find<RowList>("ListSetRowCount nocb", window, id)) list->SetTableRowCount(rows);
}
void ListSetSortMark(int window, int id, int column, bool ascending) {
  auto* list = Find<wxListCtrl>("ListSetSortMark nocb", window, id);
  if (list == nullptr) return;
  // A column out of range, such as -1, is the way to take the mark away.
  if (column >= 0 && column < list->GetColumnCount())
    list->ShowSortIndicator(column, ascending);
  else
    list->RemoveSortIndicator();
}

// ---- Focus and images ------------------------------------------------------------------------
void ControlSetFocus(int window, int id) {
  auto* control = Find<wxWindow>("ControlSetFocus nocb", window, id);
  if (control == nullptr) return;
  // The window is raised first, so the focus does not go to a control in a window still behind
  // others.
  if (wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(control)))
    top->Raise();
  control->SetFocus();
}
void ControlShow(int window, int id, int shown) {
  if (auto* control = Find<wxWindow>("ControlShow nocb", window, id)) control->Show(shown != 0);
}
void ImageSetFile(int window, int id, const char* path) {
  auto* image = Find<CoverImage>("ImageSetFile nocb", window, id);
  if (image == nullptr) return;
  // Registered on first use, and only if absent, as LoadFile can read just the formats that have a
  // handler. wxImage owns the handlers and deletes them.
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
  // Stays an invalid image when the path is null or empty, the file is missing or the load fails.
  // It is still passed to SetPicture, so the previous song's picture does not remain.
  wxImage picture;
  if (path != nullptr && *path != '\0') {
    const wxString file = FromFileName(path);
    // A file that is not a picture shows nothing, without the toolkit's error box.
    wxLogNull quiet;
    if (wxFileName::FileExists(file)) picture.LoadFile(file, wxBITMAP_TYPE_ANY);
  }
  image->SetPicture(picture);
}
