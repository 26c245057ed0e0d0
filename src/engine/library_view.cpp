#include "engine/library_view.h"

void LibrarySearchChanged(const std::string&) {}
void LibrarySearchEnter() {}
void LibrarySearchEscape() {}
void LibraryFocusSearch() {}
void LibraryHeaderClick(int) {}
void LibraryListOrder() {}
std::vector<LibraryColumnChoice> LibraryColumnChoices() { return {}; }
void LibraryToggleColumn(int) {}
void LibraryColumnResized(int, int) {}
void LibrarySetColumnsView(int) {}
