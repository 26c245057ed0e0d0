// The headless converter: `sonivar --convert TYPE [--to FOLDER] [--jobs N] ITEMS...`,
// run instead of the toolkit's application.
#pragma once

// Converts the songs of the items (songs, folders, song lists) to files of TYPE (flac,
// ogg, wav or aiff) with the settings of instance 1, printing each file written (or
// "failed: <song> (see the log)") and a closing summary on stdout. argv[1] is
// "--convert". Returns 0 when every song was converted, 1 when one failed, 2 for bad
// arguments (with the usage on stderr).
int svConvertMain(int argc, char** argv);
