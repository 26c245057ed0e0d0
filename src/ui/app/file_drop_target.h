// The drop target of the main window and the List window: dropped files become the
// dropped-files song list, which the change-list timer then opens (and plays).
#pragma once

#include <wx/dnd.h>

class FileDropTarget : public wxFileDropTarget {
 public:
  // Always accepts the drop, also when the list could not be made (logged).
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& filenames) override;
};
