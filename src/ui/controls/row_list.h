// A one-column report list whose rows are held as texts of its own and drawn on demand
// (a virtual list): appending a row costs no more than storing its text, so a list of
// ten thousand songs is filled at once without the window freezing.
#pragma once

#include <wx/listctrl.h>

#include <vector>

class RowList : public wxListCtrl {
 public:
  // style: the report styles; the list adds wxLC_VIRTUAL itself.
  RowList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

  void AppendRow(const wxString& text);
  // Every row and the selection go; the columns stay.
  void ClearRows();
  long RowCount() const { return static_cast<long>(rows_.size()); }
  // The text of row (empty out of range).
  wxString RowText(long row) const;

 protected:
  wxString OnGetItemText(long item, long column) const override;

 private:
  std::vector<wxString> rows_;
};
