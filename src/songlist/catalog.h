// Catalogs: a text file describing every song of the current list, written to
// <home>/<list name>.txt (the list name is its file name without ".svf").
#pragma once

#include <cstdint>
#include <string>

// 1 while "Make Catalog" runs (other commands check it); GUI thread.
extern int32_t g_catalogrunning;

// The catalog file of the list at listpath. A list named like the error log gets
// "<list file name>.txt" instead, so its catalog never overwrites the log. False when
// the list path has no file name.
bool CatalogPathOf(const char* listpath, std::string* path);

// Menu "Make Catalog": writes the catalog of the current list; Stop cancels it. Quit
// cancels it too, and the shutdown runs once the catalog's files are closed.
void OnMenuMakeCatalog();
// Menu "View Catalog": opens the catalog viewer on it, or says there is none.
void OnMenuViewCatalog();
