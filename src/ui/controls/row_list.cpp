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
  DeleteAllItems();
}

wxString RowList::RowText(long row) const {
  return row >= 0 && row < RowCount() ? rows_[static_cast<size_t>(row)] : wxString();
}

wxString RowList::OnGetItemText(long item, long column) const {
  return column == 0 ? RowText(item) : wxString();
}
