// The warning box: how the platform services tell the user of a failure that the log
// cannot carry (the log's own failures, a lock or shared block that cannot be made).
//
// Declared here, below the screen, and supplied by whichever form of the widget-access
// layer the program links (src/screen/widget_access.h repeats it for the engine): the
// wx form in the program, the recording form in tests. The standard warning box: empty
// caption, OK, exclamation icon. Any thread.
#pragma once

void ShowWarning(const char* text);
