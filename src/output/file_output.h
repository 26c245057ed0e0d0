// File output: instead of the sound device, each output block of a song goes to an
// audio file named after the song, in the folder of the output type: WAV and AIFF
// (written here, sizes patched at close), FLAC (libFLAC's stream encoder) or Ogg Vorbis
// (libvorbisenc and libogg). The volume is not applied to files.
//
// Threads: MakeOutputFileName runs on the GUI thread before the play thread starts;
// open and the writes run on the play thread; the close runs on the GUI thread after
// the play thread has ended. The writers' state is never touched by two threads at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Output types (the setting "output"); 0 is the sound device.
inline constexpr int kOutputOgg = 1;
inline constexpr int kOutputFlac = 2;
inline constexpr int kOutputWav = 3;
inline constexpr int kOutputAif = 4;

// The full path of the current output file.
extern std::string g_outputfilename;
// The open output file, nullptr when none is open; kFlacFileMarker while the FLAC
// encoder owns the file.
extern FILE* g_outputfilefp;
extern FILE* const kFlacFileMarker;

// The file name extension of output type 1..4 (".ogg", ".flac", ".wav", ".aif"), else "".
const char* OutputExtension(int type);
// The nominal Ogg Vorbis bitrate of a bitrate index; 128000 for an unknown index.
int OggNominalBitrate(int index);

// Builds g_outputfilename for the song about to play (the current loaded song's name in
// the folder of the output type; the file output folder when the slot has none). Asks
// before an existing file is overwritten. 0 to go on, 1 to skip the song.
int MakeOutputFileName();
// Opens g_outputfilename and starts the writer of the output type. 0, or 1 (logged).
int svOpenOutputFile();
// Passes one block (frames stereo frames, bytes bytes) to the writer. 0, or 1: the song
// ends.
int svOutputToFile(int16_t* block, int frames, int bytes, int index);
// Runs the close operation of the open file's writer (headers patched, encoder
// finished). 0, or 1 when it failed.
int svCloseOutputWriter();
// Closes the file after the writer's close. 0, or 1 (logged). When opening, writing
// or closing the file failed (a full disk), the partial file is removed ("svCloseOutputFile
// write failed errno=%d, partial file removed '%s'") and the failure kept for
// svOutputFileTakeFailure.
int svCloseOutputFile();
// The error number of the output file whose writing failed last (its path in *file),
// and forgets it; 0 when none failed since the last call. GUI thread, after the close.
int svOutputFileTakeFailure(std::string* file);
// True while an output file is open.
bool svOutputFileIsOpen();
// Resets the file output state: no file open, no name, no writer (startup).
void FileOutResetFormats();

// The writers. Blocks are 16-bit little-endian stereo frames, any whole number of frames
// up to one output block. open and write return 0 or 1; close 0, or 1 when a size patch
// or the encoder's finish failed.
int OpenWriteWav();
int WriteWav(int16_t* block, int frames, int bytes);
int CloseWriteWav();
int OpenWriteAif();
int WriteAif(int16_t* block, int frames, int bytes);  // swaps the block to big-endian
int CloseWriteAif();
int OpenWriteFlac();
int WriteFlac(int16_t* block, int frames, int bytes);
int CloseWriteFlac();
int OpenWriteOgg();
int WriteOgg(int16_t* block, int frames, int bytes);
int CloseWriteOgg();
// Seek to offset, write value big-endian / little-endian, seek back to the end.
int patch_int32(long offset, uint32_t value);
int patch_int32w(long offset, uint32_t value);
// The 80-bit IEEE 754 extended form of a sample rate, as AIFF stores it.
void AiffRateBytes(uint32_t rate, uint8_t out[10]);
// True while the FLAC encoder exists.
bool FlacEncoderExists();

// Test hook: makes the open WAV or AIFF writer count databytes of data as written
// already, to reach the 4 GiB limit without writing it.
void FileOutPretendWrittenForTest(uint64_t databytes);
