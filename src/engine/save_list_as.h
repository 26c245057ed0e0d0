// "Save Song List As...": the current list and its settings under a new name.
#pragma once

// Asks for the new name, copies the list file and its settings file (with the live
// settings and the play marks), and makes the copy the current list. Saving onto the
// current list itself (under any of its names) only saves its settings. A name ending
// in ".m3u8" or ".m3u" exports the list instead: an M3U8 playlist (UTF-8) of its songs
// by their absolute paths (Audio CD tracks left out), each with the length and title
// ("<artist> - <title>", or the title alone) its tags give when they give one; the
// current list stays current. 0 or 1.
int SaveSongListAs();
