// A report list whose rows are drawn on demand (a virtual list). Either one column of
// texts held by the list itself (appending a row costs no more than storing its text,
// so a list of ten thousand songs is filled at once without the window freezing), or a
// table of several columns whose cells a source gives as the rows in view are drawn, so
// that setting a hundred thousand rows costs nothing.
#pragma once

#include <wx/listctrl.h>

#include <functional>
#include <vector>

class RowList : public wxListCtrl {
 public:
  // The text of a cell, row and column counted from 0.
  using CellSource = std::function<wxString(long row, long column)>;
  struct Column {
    wxString title;
    int width;
    bool right;  // right-aligned
  };

  // style: the report styles; the list adds wxLC_VIRTUAL itself.
  RowList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

  void AppendRow(const wxString& text);
  // Every row, the selection and a table's source go; the columns stay.
  void ClearRows();
  long RowCount() const;
  // The text of row (empty out of range); a table's column 0.
  wxString RowText(long row) const;

  // The list becomes a table of the columns with rows rows drawn by cell: the rows,
  // the selection and the sort mark go.
  void SetTable(const std::vector<Column>& columns, long rows, CellSource cell);
  // The table now has rows rows: the rows in view are drawn again; the selection goes
  // when the count changes. Nothing for a list of texts.
  void SetTableRowCount(long rows);
  bool IsTable() const { return static_cast<bool>(cell_); }
  // The width column 0 had when the list of texts last became a table.
  int TextColumnWidth() const { return textwidth_; }

 protected:
  wxString OnGetItemText(long item, long column) const override;

 private:
  std::vector<wxString> rows_;
  CellSource cell_;
  long tablerows_ = 0;
  int textwidth_ = wxLIST_AUTOSIZE_USEHEADER;
};
