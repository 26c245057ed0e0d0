// The command table and its key-bindings file.
#pragma once

// Fills the command table with the factory keys.
void FactoryKeyBindings();
// Reads the key-bindings file into the table. 0 read, 1 failed to read, 2 the file was
// missing and the factory file has just been written, 3 it held no bindings and the
// factory file has just been written.
int LoadKeyBindings(int interactive);
