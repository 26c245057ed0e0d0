/*
 * Turns files dropped on a window into a song list: their names are sorted, converted to
 * file-system form and handed to DropFilesMakeList.
 */
#include "ui/app/file_drop_target.h"

#include <new>
#include <string>
#include <vector>

#include "engine/list_commands.h"
#include "platform/log.h"
#include "songlist/song_list_make.h"
#include "ui/access/wx_windows.h"

bool FileDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& filenames) {
  // The toolkit's array is const, so the sort works on a copy.
  wxArrayString sorted = filenames;
  sorted.Sort();
  std::vector<std::string> names;
  try {
    names.reserve(sorted.size());
    for (const wxString& name : sorted) names.push_back(ToFileName(name));
  } catch (const std::bad_alloc&) {
    svLog("OnDropFiles SVMALLOC failed");
    return true;
  }
  DropFilesMakeList(std::move(names));  // logs "OnDropFiles svSongListMake failed"
  return true;
}
