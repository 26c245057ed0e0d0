/*
 * Feeds a virtual list control from stored texts or from a cell function. Whether cell_ is set
 * decides the mode, and RowCount, RowText and OnGetItemText all branch on it. The control itself
 * knows just the row count, so changes to the rows end in SetItemCount or DeleteAllItems.
 */
#include "ui/controls/row_list.h"

RowList::RowList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                 long style)
    : wxListCtrl(parent, id, pos, size, style | wxLC_VIRTUAL, wxDefaultValidator, "listCtrl") {}

void RowList::AppendRow(const wxString& text) {
  rows_.push_back(text);
  // Only the count changes: the rows in view are drawn at the next paint.
  SetItemCount(RowCount());
}

void RowList::ClearRows() {
  rows_.clear();
  // Without a source the list counts as a list of texts again.
  cell_ = nullptr;
  tablerows_ = 0;
  DeleteAllItems();
}

long RowList::RowCount() const {
  return IsTable() ? tablerows_ : static_cast<long>(rows_.size());
}

wxString RowList::RowText(long row) const {
  if (row < 0 || row >= RowCount()) return wxString();
  return IsTable() ? cell_(row, 0) : rows_[static_cast<size_t>(row)];
}

void RowList::SetTable(const std::vector<Column>& columns, long rows, CellSource cell) {
  // Measured before the columns are deleted, and not when one table replaces another.
  if (!IsTable() && GetColumnCount() > 0) textwidth_ = GetColumnWidth(0);
  ClearRows();
  RemoveSortIndicator();
  DeleteAllColumns();
  long index = 0;
  for (const Column& c : columns)
    InsertColumn(index++, c.title, c.right ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT, c.width);
  // Stored after ClearRows, which would drop it.
  cell_ = std::move(cell);
  tablerows_ = rows < 0 ? 0 : rows;
  SetItemCount(tablerows_);
  Refresh();
}

void RowList::SetTableRowCount(long rows) {
  if (!IsTable()) return;
  if (rows < 0) rows = 0;
  if (rows != tablerows_) {
    // The rows under the old numbers are other songs now: nothing stays selected.
    for (long r = -1; (r = GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) >= 0;)
      SetItemState(r, 0, wxLIST_STATE_SELECTED);
    tablerows_ = rows;
    SetItemCount(tablerows_);
  }
  // Needed for an unchanged count too: the source may now give other texts.
  Refresh();
}

wxString RowList::OnGetItemText(long item, long column) const {
  if (IsTable()) return item >= 0 && item < tablerows_ ? cell_(item, column) : wxString();
  return column == 0 ? RowText(item) : wxString();
}
