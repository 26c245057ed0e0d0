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

// ---- For the views (engine/list_views.h) and the transport ----------------------------
// The Columns setting of the current list (its columns file, engine/list_views.h draws
// the one-column views when it is off).
bool LibraryColumnsOn();
// The Song List view as a table of the list's songs (the list has songs): the rows from
// the tag cache, a fill started for the songs it lacks, the title with the fill's
// progress. false when the list file cannot be opened (logged).
bool ShowLibrarySongList();
// The Songs Loaded view as a table of the loaded group (at least one song), the current
// song selected.
void ShowLibraryLoaded();
// The list shows one column again (the views' rows are their own).
void LibraryTableGone();
// The number of rows shown by a table view, -1 when the list is no table.
int LibraryShownRows();
// In a table view, the index of the song shown at row (in the list, or in the loaded
// group), -1 when none is; otherwise row. LibraryRowOfIndex is the other way round
// (-1 when the song is filtered out).
int LibraryIndexOfRow(int row);
int LibraryRowOfIndex(int index);
// The path of the song shown at row of a table view ("" none).
std::string LibraryPathOfRow(int row);
// The current list changed (ChangeSongList): its rows, the loaded songs' order, the fill
// and the search go.
void LibraryListChanged();
// After the List window was made: the Columns check and the search field.
void FillLibraryControls();
