// File output: instead of the sound device, each output block of a song goes to an
// audio file: WAV and AIFF (written here, sizes patched at close), FLAC (libFLAC's stream
// encoder) or Ogg Vorbis (libvorbisenc and libogg). The volume is not applied to files.
//
// A FileOutput is the file writer of one output stage: the file's name, the open file,
// the state of its writer and the record of a failed file. Any number of them may write
// at once, each on its own thread.
//
// Threads: open and the writes run on the stage's thread; the close runs on the owner's
// thread after the stage's thread has ended. A FileOutput is never touched by two threads
// at once, except the failure record, which the owner takes after the close.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// Output types (the setting "output"); 0 is the sound device.
inline constexpr int kOutputOgg = 1;
inline constexpr int kOutputFlac = 2;
inline constexpr int kOutputWav = 3;
inline constexpr int kOutputAif = 4;

// The file name extension of output type 1..4 (".ogg", ".flac", ".wav", ".aif"), else "".
const char* OutputExtension(int type);
// The nominal Ogg Vorbis bitrate of a bitrate index; 128000 for an unknown index.
int OggNominalBitrate(int index);

// The format options of the output types, as the settings' output slots hold them (only
// Ogg Vorbis has any; WAV, AIFF and FLAC are 16-bit stereo at the song's rate). The
// defaults: Ogg Vorbis in stereo at 128 kbit/s.
struct FileFormatOptions {
  int32_t oggmono = 0;     // the Ogg slot's flags: non-zero writes one channel, the mean
  int32_t oggbitrate = 8;  // the Ogg slot's param1: the bitrate index (OggNominalBitrate)
  // The options of the settings' output slots now.
  static FileFormatOptions FromSettings();
};

// The address of this marker, never a real file, stands for the file while the FLAC
// encoder owns it.
extern FILE* const kFlacFileMarker;

// The encoders' records, made at the first file of their type.
struct FlacWriter;  // flac_writer.cpp
struct FlacWriterDelete {
  void operator()(FlacWriter* w) const;
};
struct OggWriter;  // ogg_writer.cpp
struct OggWriterDelete {
  void operator()(OggWriter* w) const;
};

class FileOutput {
 public:
  FileOutput();
  ~FileOutput();
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  // The full path of the output file, given before the open.
  std::string name;
  // The file being written: a hidden file beside name (PartialFileName) while the song
  // is written, which Close renames to name once it is whole. A kill leaves only it.
  std::string path;

  // Opens name and starts the writer of type (kOutputOgg..kOutputAif) for a song at rate.
  // 0, or 1 (logged: "svOpenOutputFile bad output type %d", "svOpenOutputFile svfopen
  // '%s'", or the writer's line; the failure is kept as a write failure).
  int Open(int type, int rate, const FileFormatOptions& options);
  // Passes one block (frames stereo frames, bytes bytes) to the writer. 0, or 1: the song
  // ends ("svOutputToFile error null g_outputfilefp" when no file is open).
  int Write(int16_t* block, int frames, int bytes);
  // Runs the close operation of the open file's writer (headers patched, encoder
  // finished). 0, or 1 when it failed.
  int CloseWriter();
  // Closes the file after the writer's close and, when whole, puts it in place under name
  // (commit false: the owner does with Commit, once it has tagged path). 0, or 1
  // (logged). When opening, writing, closing or renaming the file failed (a full disk),
  // the partial file is removed ("svCloseOutputFile write failed errno=%d, partial file
  // removed '%s'"; "... errno=%d, no file made '%s'" when there was none to remove) and
  // the failure kept for TakeFailure.
  int Close(bool commit = true);
  // Renames the closed whole file path to the name it was opened for. 0, or 1 as a
  // failed Close.
  int Commit();
  // The error number of the output file whose writing failed last (its path in *file),
  // and forgets it; 0 when none failed since the last call. Owner's thread, after the
  // close.
  int TakeFailure(std::string* file);
  // True while a file is open.
  bool IsOpen() const { return fp != nullptr; }
  // No file open, no name, no writer, no failure kept.
  void Reset();
  // True while the FLAC encoder exists.
  bool FlacEncoderExists() const;
  // Test hook: makes the open WAV or AIFF writer count databytes of data as written
  // already, to reach the 4 GiB limit without writing it.
  void PretendWrittenForTest(uint64_t databytes);

  // ---- The writers' state (file_output.cpp and the writers only) ----
  // The open file, nullptr when none is open; kFlacFileMarker while the FLAC encoder
  // owns the file.
  FILE* fp = nullptr;
  int type = 0;  // the output type of the open file (its writer), 0 when none is open
  int rate = 0;  // the song's rate
  FileFormatOptions options;
  // Error number of the first failure writing the open file, 0 while none.
  int error = 0;
  struct Wav {
    uint64_t riffsize = 0;  // file length - 8, the pad byte included
    uint64_t datasize = 0;  // bytes of samples
    long dataoffset = 0;    // file offset of the "data" chunk
  } wav;
  struct Aif {
    uint64_t formsize = 0;  // file length - 8, the pad byte included
    uint64_t ssndsize = 0;  // 8 + bytes of samples
    uint64_t frames = 0;    // sample frames
    long commoffset = 0;    // file offset of the "COMM" chunk
    long ssndoffset = 0;    // file offset of the "SSND" chunk
  } aif;
  std::unique_ptr<FlacWriter, FlacWriterDelete> flac;
  std::unique_ptr<OggWriter, OggWriterDelete> ogg;

  // Notes the first failure of the open file that the system reported (errno of the
  // failed call). A writer's own limit (the 4 GiB of WAV and AIFF) leaves errno 0: that
  // file is whole, only ended.
  void NoteWriteFailure();

 private:
  // The file could not be written whole: it goes, and the failure is kept. 1.
  int Fail();
  std::string opened_;  // the name the open file was opened for
  // The stdio buffer of an open WAV or AIFF file: a song is written in few calls.
  std::unique_ptr<char[]> buffer_;
  // The error number and the name of the failed file last closed, until the owner takes
  // them.
  std::atomic<int> failederror_{0};
  std::string failedfile_;
};

// The hidden name a file at name is written under until it is whole:
// ".svpart-<process id>-<file name>" in its folder (the file name cut to 200 bytes).
std::string PartialFileName(const std::string& name);
// Removes from folder the partial files left by processes that no longer run (a kill),
// each with "CleanPartialFiles removed '%s'". The number removed.
int CleanPartialFiles(const std::string& folder);

// The writers. Blocks are 16-bit little-endian stereo frames, any whole number of frames
// up to one output block. open and write return 0 or 1; close 0, or 1 when a size patch
// or the encoder's finish failed.
int OpenWriteWav(FileOutput& f);
int WriteWav(FileOutput& f, int16_t* block, int frames, int bytes);
int CloseWriteWav(FileOutput& f);
int OpenWriteAif(FileOutput& f);
int WriteAif(FileOutput& f, int16_t* block, int frames, int bytes);  // swaps to big-endian
int CloseWriteAif(FileOutput& f);
int OpenWriteFlac(FileOutput& f);
int WriteFlac(FileOutput& f, int16_t* block, int frames, int bytes);
int CloseWriteFlac(FileOutput& f);
int OpenWriteOgg(FileOutput& f);
int WriteOgg(FileOutput& f, int16_t* block, int frames, int bytes);
int CloseWriteOgg(FileOutput& f);
// Seek to offset, write value big-endian / little-endian, seek back to the end.
int patch_int32(FileOutput& f, long offset, uint32_t value);
int patch_int32w(FileOutput& f, long offset, uint32_t value);
// The 80-bit IEEE 754 extended form of a sample rate, as AIFF stores it.
void AiffRateBytes(uint32_t rate, uint8_t out[10]);
