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

// Writes the catalog of the current list, with its progress in the main window's title;
// Stop (the stop request) cancels it. Every way out leaves the files closed.
void WriteCatalog();
