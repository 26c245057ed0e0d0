/*
 * Writes a song to an Ogg, FLAC, WAV or AIFF file so that the final name appears only once the
 * file is whole. Open creates a partial file in the target folder and starts the writer of the
 * type, Write passes blocks on, CloseWriter ends the format, and Close closes the file and, if
 * asked to, renames it. CloseWriter has to come before Close, which clears the type it switches
 * on. The first failure is kept in error and makes Close delete the partial file; TakeFailure then
 * hands the failure over. CleanPartialFiles removes what ended processes left behind.
 */
#include "output/file_output.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>

#include "platform/file_utils.h"
#include "platform/log.h"
#include "settings/settings_record.h"

namespace {

// The address of this byte, never dereferenced, marks a file owned by the FLAC encoder.
char g_flacmarker;

// The stdio buffer of a WAV or AIFF file: the samples go out in few large writes. (An
// Ogg file, a tenth as large, keeps the default buffer.)
constexpr std::size_t kFileBufferBytes = 256 * 1024;

}  // namespace

// Being non-null, it makes fp count as open for FLAC too. It must never reach a stdio call, which
// is why the destructor and Close compare with it before fclose.
FILE* const kFlacFileMarker = reinterpret_cast<FILE*>(&g_flacmarker);

const char* OutputExtension(int type) {
  switch (type) {
    case kOutputOgg: return ".ogg";
    case kOutputFlac: return ".flac";
    case kOutputWav: return ".wav";
    case kOutputAif: return ".aif";
    default: return "";
  }
}

int OggNominalBitrate(int index) {
  static constexpr int kRates[14] = {32000,  40000,  48000,  56000,  64000,  80000,  96000,
                                     112000, 128000, 160000, 192000, 224000, 256000, 320000};
  // An index out of range gets 128000, the same rate as index 8.
  return index >= 0 && index < 14 ? kRates[index] : 128000;
}

FileFormatOptions FileFormatOptions::FromSettings() {
  const OutputSlot& slot = g_sets.outputs[kOutputSlotOfType[kOutputOgg]];
  return {svSetLoad(slot.flags), svSetLoad(slot.param1)};
}

namespace {

constexpr const char* kPartialPrefix = ".svpart-";

}  // namespace

FileOutput::FileOutput() = default;

// A file still open here is closed before its buffer goes.
FileOutput::~FileOutput() {
  if (fp != nullptr && fp != kFlacFileMarker) std::fclose(fp);
}

void FileOutput::NoteWriteFailure() {
  // The first failure wins, since later ones are often only its consequences.
  if (error == 0) error = errno;
}

int FileOutput::Open(int outtype, int songrate, const FileFormatOptions& opts) {
  if (outtype < kOutputOgg || outtype > kOutputAif) {
    svLog("svOpenOutputFile bad output type %d", outtype);
    return 1;
  }
  path = PartialFileName(name);
  // Commit renames to this copy, so a change of name while the file is open does not redirect it.
  opened_ = name;
  if (outtype == kOutputFlac) {
    fp = kFlacFileMarker;  // the encoder opens the file itself
  } else {
    fp = svfopen(path.c_str(), "w+b");
    if (fp == nullptr) {
      svLog("svOpenOutputFile svfopen '%s'", name.c_str());
      return 1;
    }
    if (outtype == kOutputWav || outtype == kOutputAif) {
      if (buffer_ == nullptr) buffer_ = std::make_unique<char[]>(kFileBufferBytes);
      // setvbuf must come before the first read or write on the stream. The buffer is made once
      // and reused for later files, and has to outlive the stream.
      std::setvbuf(fp, buffer_.get(), _IOFBF, kFileBufferBytes);
    }
  }
  type = outtype;
  rate = songrate;
  options = opts;
  error = 0;
  errno = 0;
  int r = 1;
  switch (type) {
    case kOutputOgg: r = OpenWriteOgg(*this); break;
    case kOutputFlac: r = OpenWriteFlac(*this); break;
    case kOutputWav: r = OpenWriteWav(*this); break;
    case kOutputAif: r = OpenWriteAif(*this); break;
  }
  if (r != 0) {
    // Close takes the failure path only when error is not 0, so an opener that failed without
    // setting errno gets a code here.
    if (errno == 0) errno = EIO;  // a file that did not open is no file: it goes
    NoteWriteFailure();
    Close();
    return 1;
  }
  return 0;
}

int FileOutput::Write(int16_t* block, int frames, int bytes) {
  if (fp == nullptr) {
    svLog("svOutputToFile error null g_outputfilefp");
    return 1;
  }
  // Cleared so that a code left by some earlier call is not recorded as the failure of this block.
  errno = 0;
  int r = 1;
  switch (type) {
    case kOutputOgg: r = WriteOgg(*this, block, frames, bytes); break;
    case kOutputFlac: r = WriteFlac(*this, block, frames, bytes); break;
    case kOutputWav: r = WriteWav(*this, block, frames, bytes); break;
    case kOutputAif: r = WriteAif(*this, block, frames, bytes); break;
  }
  if (r != 0) NoteWriteFailure();
  return r;
}

int FileOutput::CloseWriter() {
  errno = 0;
  int r = 0;
  switch (type) {
    case kOutputOgg: r = CloseWriteOgg(*this); break;
    case kOutputFlac: r = CloseWriteFlac(*this); break;
    case kOutputWav: r = CloseWriteWav(*this); break;
    case kOutputAif: r = CloseWriteAif(*this); break;
  }
  if (r != 0) NoteWriteFailure();
  return r;
}

int FileOutput::Close(bool commit) {
  if (fp == nullptr) {
    svLog("svCloseOutputFile file not open '%s'", name.c_str());
    return 1;
  }
  FILE* f = fp;
  // Cleared before anything can fail, so a second Close finds no open file and cannot call fclose
  // twice.
  fp = nullptr;
  type = 0;
  int r = 0;
  // fclose writes out what is still buffered, so a full disk may show up only here.
  if (f != kFlacFileMarker && std::fclose(f) != 0) {
    svLog("svCloseOutputFile fclose errno=%d on '%s'", errno, name.c_str());
    NoteWriteFailure();
    r = 1;
  }
  if (error != 0) return Fail();
  // Without commit the finished file stays under its partial name, and a later Commit can still
  // rename it.
  return commit ? Commit() : r;
}

int FileOutput::Commit() {
  // Both names lie in the same folder, so this is a plain rename, which replaces an existing file
  // of that name in one step.
  if (std::rename(path.c_str(), opened_.c_str()) != 0) {
    svLog("svCloseOutputFile rename errno=%d '%s'", errno, opened_.c_str());
    NoteWriteFailure();
    return Fail();
  }
  return 0;
}

int FileOutput::Fail() {
  // A file that could not be written whole is no conversion of the song: it goes.
  // "removed" only when a file was there and went.
  if (svunlink(path.c_str()) == 0)
    svLog("svCloseOutputFile write failed errno=%d, partial file removed '%s'", error,
          opened_.c_str());
  else if (errno == ENOENT)
    svLog("svCloseOutputFile write failed errno=%d, no file made '%s'", error, opened_.c_str());
  else
    svLog("svCloseOutputFile svunlink errno=%d on '%s'", errno, path.c_str());
  // The name is stored before the atomic code, so a thread that gets the code from TakeFailure
  // also finds the name that goes with it.
  failedfile_ = opened_;
  failederror_.store(error);
  error = 0;
  return 1;
}

int FileOutput::TakeFailure(std::string* file) {
  // The exchange reports a failure once only. A second failure before this call replaces the
  // first.
  int e = failederror_.exchange(0);
  if (e != 0 && file != nullptr) *file = failedfile_;
  return e;
}

// This only forgets the state: fp is dropped without fclose, so the file must have been closed
// before.
void FileOutput::Reset() {
  name.clear();
  path.clear();
  fp = nullptr;
  type = 0;
  error = 0;
  failederror_ = 0;
}

std::string PartialFileName(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  // Cut to 200 bytes so that the name with prefix and process id stays within the usual limit of
  // 255. For process 42, "/m/a.ogg" becomes "/m/.svpart-42-a.ogg".
  std::string file = name.substr(start, 200);
  return name.substr(0, start) + kPartialPrefix + std::to_string(getpid()) + "-" + file;
}

int CleanPartialFiles(const std::string& folder) {
  int removed = 0;
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields no entries instead of an
  // exception, and the result is 0.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(kPartialPrefix, 0) != 0) continue;
    // The writer's process id: a file of a process that runs is being written now.
    const std::size_t at = std::strlen(kPartialPrefix);
    char* end = nullptr;
    const long pid = std::strtol(file.c_str() + at, &end, 10);
    // Names without a number followed by "-" are not ours to delete. Ids of 0 or less are skipped
    // because kill would take them for process groups.
    if (end == file.c_str() + at || *end != '-' || pid <= 0) continue;
    // Signal 0 sends nothing and only tests whether the process exists; EPERM means that it does,
    // under another user. Files of this process are kept as well.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
    std::error_code rec;
    if (std::filesystem::remove(entry.path(), rec)) {
      svLog("CleanPartialFiles removed '%s'", entry.path().c_str());
      ++removed;
    }
  }
  return removed;
}
