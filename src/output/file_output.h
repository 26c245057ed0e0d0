// File output: writing the processed sound to WAV, AIFF, FLAC or Ogg files.
#pragma once

// Resets the table of output file formats to its start state.
void FileOutResetFormats();
