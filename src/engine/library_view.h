// The List window's columns view of the song list and of the loaded songs: one row per
// song with its number, title (the file name where it has no title tag), artist,
// album, track, length and format from the tag cache (engine/song_tags.h), a sort by
// any column that changes only the order shown, and a search that filters the rows as
// the user types. The columns shown and their widths are kept per list in a file of
// their own beside the list's settings file. GUI thread, like engine/list_views.h,
// which draws the views through it.
#pragma once

#include <string>
#include <vector>

// The search field's text changed: only the songs whose title, artist, album or file
// name hold every word of text (case and accents ignored) are shown.
void LibrarySearchChanged(const std::string& text);
// Enter in the search field: the first song shown plays, as a double-click on it would
// play it. Nothing when no song is shown.
void LibrarySearchEnter();
// Escape in the search field: the field and the filter are cleared.
void LibrarySearchEscape();
// Ctrl+F in the List window or the main window: the List window shows (made when
// needed) the Song List view, and the search field takes the focus.
void LibraryFocusSearch();

// A click on the header of a column (counted from 0 as shown): the rows are sorted by
// it; a second click on the same column reverses the order.
void LibraryHeaderClick(int column);
// The "List order" button: the rows in the order of the list again.
void LibraryListOrder();

// The columns the user may show, in their order, with whether each is shown.
struct LibraryColumnChoice {
  int kind;          // the column's kind, for LibraryToggleColumn
  std::string name;  // its header text
  bool shown;
};
std::vector<LibraryColumnChoice> LibraryColumnChoices();
// Shows or hides a column (the last one shown stays).
void LibraryToggleColumn(int kind);
// The user dragged the edge of a column (counted as shown) to width pixels.
void LibraryColumnResized(int column, int width);
// The "Columns" check: on, the song views show columns; off, the one-column view.
void LibrarySetColumnsView(int on);
