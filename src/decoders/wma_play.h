// Playback of WMA songs (song type 4: .wma, versions 1 and 2) with FFmpeg. WMA songs do
// not seek and do not repeat; the stop word is looked at once per packet.
#pragma once

#include "core/decode_session.h"

// The play function: plays the session's song. Log lines: those of opt_input_file, then
// "svPlayWma wmamain opt_input_file failed"; those of av_encode_output_open (nothing
// is played: the decoder is opened before the output, so no output file is made for a
// song that cannot be played); "svPlayWma wmamain svOutputOpen failed"; "svPlayWma
// svOutputWrite failed : len=%d g_state.stop=x%x g_fifoready=%d"; "svPlayWma frame
// format %d not handled"; FFmpeg's own warnings as "svAvLog <text>", at most eight a
// song, then "svPlayWma %d more FFmpeg messages not logged".
void svPlayWma(DecodeSession& s);

// The play function's body for song: 0 when it played (to its end or a stop), 1 when
// it did not start. *opened tells whether the output was opened.
int wmamain(DecodeSession& song, bool* opened);
