#include "output/file_output.h"

// The format table arrives with the file writers.
void FileOutResetFormats() {}
