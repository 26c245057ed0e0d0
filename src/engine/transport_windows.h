// Showing and hiding the child windows that the settings remember as open: the List,
// Equalizer, Effects and File Output windows. Each show makes the window when it does
// not exist, remembers it as open, checks its menu item (and its main-window check),
// places it at its rectangle of the size set in use and shows it while the main window
// is shown; each hide closes it and forgets it. GUI thread.
#pragma once

void DoWindowList(int show);
void DoWindowEq(int show);
void DoWindowEffects(int show);
// The File Output window of the current output type: every File Output window is
// closed first; one opens only when the output is a file and show is set. A missing
// output folder is warned about.
void DoWindowFileOut(int show);
