/*
 * Builds the new content in a temporary file beside the target and renames it into place. The
 * order is Open, writes to the stream, Commit; an object destroyed with its stream still open
 * drops what was written.
 */
#include "settings/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace {
std::atomic<bool> g_stopbeforerename{false};
}  // namespace

void ReplacingFileStopBeforeRenameForTest(bool stop) { g_stopbeforerename = stop; }

ReplacingFile::ReplacingFile(std::string path)
    : path_(std::move(path)), temppath_(path_ + ".tmp") {}

ReplacingFile::~ReplacingFile() {
  if (!committed_) Abandon();
}

FILE* ReplacingFile::Open() {
  if (stream_ != nullptr) return stream_;
  int fd = open(temppath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    // close and unlink may change errno, which the caller reads.
    int saved = errno;
    close(fd);
    unlink(temppath_.c_str());
    errno = saved;
  }
  return stream_;
}

int ReplacingFile::Commit() {
  if (stream_ == nullptr) return EBADF;
  int error = 0;
  // fflush hands the stream's buffer to the system and fsync puts it on disk; renaming before that
  // could leave an incomplete file under the target's name after a crash.
  if (std::fflush(stream_) != 0 || fsync(fileno(stream_)) != 0) error = errno;
  if (std::fclose(stream_) != 0 && error == 0) error = errno;
  stream_ = nullptr;
  if (error != 0) {
    unlink(temppath_.c_str());
    return error;
  }
  if (g_stopbeforerename) {
    committed_ = true;  // the "dead" program cleans nothing up
    return EIO;
  }
  if (std::rename(temppath_.c_str(), path_.c_str()) != 0) {
    error = errno;
    unlink(temppath_.c_str());
    return error;
  }
  committed_ = true;
  return 0;
}

void ReplacingFile::Abandon() {
  // A failed Commit has already closed the stream and removed the file, so nothing is left to do
  // then.
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
    unlink(temppath_.c_str());
  }
}

int ReplaceFileWhole(const std::string& path, const void* data, std::size_t size) {
  ReplacingFile file(path);
  FILE* out = file.Open();
  if (out == nullptr) return errno;
  if (std::fwrite(data, 1, size, out) != size) return errno != 0 ? errno : EIO;
  return file.Commit();
}
