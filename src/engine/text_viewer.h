// What the text viewers (README, catalog, key bindings, log) do with their text, apart
// from drawing it: the line ends of a file as shown, and the search with its counted
// matches and its result texts. Positions are those of the toolkit's text control on
// this platform: one per character, a line break counting once. GUI thread.
#pragma once

#include <cstdint>
#include <string>

// A file's text as a viewer shows it: each CR LF and each LF CR becomes a space and a
// line feed (a Windows line shows with a trailing space), and each remaining CR a line
// feed.
std::string NormaliseLineEnds(std::string text);

// The search of one kind of viewer. It outlives the windows: the next viewer of the kind
// starts with the last text searched.
struct ViewerSearch {
  std::wstring buffer;    // the text searched last (the product address at first)
  int32_t count = 0;      // its matches in the text, counted at its first search
  int64_t position = -1;  // after the last match; -1 before the first and after the last
};
// The search of the viewer with window number window (5 README, 6 catalog, 8 key
// bindings, 9 log); other numbers share one more record.
ViewerSearch& ViewerSearchOf(int window);
// Every kind's search back to its start: the product's web address, nothing counted
// (at startup).
void ResetViewerSearches();

// What one press of Find does.
struct SearchStep {
  std::wstring result;     // the result text: "Nothing to find.", "0", "%d (L%d)", "At bottom."
  std::wstring query;      // the search field's text afterwards (cut to 64 characters)
  bool querycut = false;   // the field must be set to query
  bool found = false;      // a match is to be selected
  int64_t matchstart = 0;  // its position and length
  int64_t matchlength = 0;
};

// One search in text for query (the search field, of which at most 254 characters are
// read). selectionend is the end of the text control's selection, or -1 without one;
// caret is its insertion point. Matches ignore case; counting and stepping both go on
// at a match's end, so "aa" is found twice in "aaaa". With a text whose lines end in
// CR only, lines are counted by CR; a text with neither logs "OnButtonFind no cr and no
// lf", one with both "OnButtonFind both cr and lf".
SearchStep SearchViewerText(const std::wstring& text, const std::wstring& query, ViewerSearch& search,
                            int64_t selectionend, int64_t caret);

// "View Log": opens the log viewer on the log file, or warns that there is no log file.
// Does nothing while the log viewer is open. Returns 0, or 1 when there is no file.
int svLogView();
