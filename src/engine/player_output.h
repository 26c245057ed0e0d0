// The player's output: the one output stage the player owns (PlayerOutput), the session
// g_state plays through. It follows the settings' output at each song (the sound device,
// or a file named by MakeOutputFileName) and obeys the player's words: the stop request
// g_stopall, the sound device's pause g_sndpaused and the effects change word
// g_fxchanged.
//
// Threads: GUI thread, while no play thread runs (svAllocBuffers, svFreeBuffers,
// MakeOutputFileName, FileOutResetFormats) or after it has ended with the song (the
// close, hold and finish); the stage itself runs on the play thread (output.h).
#pragma once

#include <string>

#include "output/song_metadata.h"

class OutputStage;

// The player's stage. It exists for the whole run; its buffers from svAllocBuffers to
// svFreeBuffers.
OutputStage& PlayerOutput();

// Sets the player's stage up (its buffers, and the MP3 decoder's buffers while that
// decoder has none of its own) and points g_state's output at it. 0, or 1 after
// "svAllocBuffers SVMALLOC g_mp3inpbuf failed", "... g_mp3decbuf failed", "... g_sndbuf
// failed" or "svFifoCreate failed".
int svAllocBuffers();
// Frees the player's stage's buffers and effects and the MP3 decoder's buffers; safe to
// call when nothing is allocated.
void svFreeBuffers();

// The player's stage (OutputStage::Close, Hold, Finish): the play loop's end of a song
// and of the session.
void svOutputClose(int wait);
void svOutputHold();
void svOutputFinish();

// Builds the output file name of the player's stage for the song about to play (the
// current loaded song's name in the folder of the output type; the file output folder
// when the slot has none). Asks before an existing file is overwritten. 0 to go on, 1 to
// skip the song.
int MakeOutputFileName();
// True when the output folder exists; else warns "File output folder does not exist:
// ..." naming it and returns false. GUI thread.
bool OutputFolderExists(const std::string& folder);
// The folder of output type type's files (kOutputOgg..kOutputAif): the folder of its
// format slot in the settings, else the file output folder.
std::string OutputFolderOfType(int type);
// The path of the file of output type type made of a song whose display name is name
// (its file name; an Audio CD track's path) in folder: characters that would make a
// folder of the name become '_', a name too long for a file name is cut, the type's
// extension is added. 0, or 1 after "MakeOutputFileName output path too long '%s'".
int OutputFilePath(const std::string& folder, std::string name, int type, std::string* path);
// Hands the player's stage the tags of the song about to play (meta, as ReadSongMetadata
// read them) for its output file, when tofile (the settings' output is a file as the song
// starts); none for the sound device. gain: the factor the song plays at; a song whose
// file gets a gain other than 1 (ReplayGain applied to file output) keeps no ReplayGain
// tags, which would apply it twice. The song's play thread calls it before the song's
// output opens; the stage reads the tags at the file's close, after that thread has
// ended.
void svOutputSongMetadata(SongMetadata meta, double gain, bool tofile);
// The tags a converted file of a song with tags meta gets, by the rule above for the gain
// it is converted at.
SongMetadata FileSongMetadata(SongMetadata meta, double gain);
// The player's stage's output file whose writing failed last (OutputStage::
// TakeFileFailure).
int svOutputFileTakeFailure(std::string* file);
// True once after a song whose output found the sound device refusing to open, with the
// device's reason in *text (OutputStage::TakeDeviceFailure). After the song's thread.
bool svOutputDeviceTakeFailure(std::string* text);
// True while the player's stage has an output file open.
bool svOutputFileIsOpen();
// Resets the player's file output: no file open, no name, no writer (startup).
void FileOutResetFormats();
