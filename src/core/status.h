// The status line: the main window's title.
#pragma once

#include <string>

// Sets the main window's title to "<g_title> <list name>  <text>", the list name being
// the current list's file name without ".svf" (empty without a list). Nothing happens
// while the main window does not exist.
void SetStatus(const char* text);

// The current list's file name without ".svf" ("" without a list).
std::string CurrentListName();
