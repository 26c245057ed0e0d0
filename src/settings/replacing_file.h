// Writing a file by replacement: the new content goes to a temporary file in the same
// folder, which is renamed over the old file only once it is complete and on disk. A
// full disk, a failed write or a crash in the middle therefore leaves the old file
// whole (at worst a stale temporary file stays behind, and the next write reuses it).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class ReplacingFile {
 public:
  // The file to be replaced; nothing is opened yet.
  explicit ReplacingFile(std::string path);
  // Removes the temporary file unless the replacement was committed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates (or truncates) the temporary file "<path>.tmp" for binary writing. The
  // stream, or nullptr with errno set.
  FILE* Open();
  FILE* stream() const { return stream_; }
  // Flushes the stream to disk, closes it and renames the temporary file over the
  // target. 0, or the errno of the failed step (the target is then unchanged).
  int Commit();
  // Closes and removes the temporary file; the target is unchanged.
  void Abandon();

  const std::string& path() const { return path_; }
  const std::string& temppath() const { return temppath_; }

 private:
  std::string path_;
  std::string temppath_;
  FILE* stream_ = nullptr;
  bool committed_ = false;
};

// Replaces the file at path with the size bytes at data, whole (a ReplacingFile opened,
// written and committed). 0, or the errno of the failed step (EIO for a short write
// that set none); the caller logs.
int ReplaceFileWhole(const std::string& path, const void* data, std::size_t size);

// Tests: while set, Commit stops after the temporary file is complete, as if the
// program had died there: it returns EIO and leaves the temporary file in place.
void ReplacingFileStopBeforeRenameForTest(bool stop);
