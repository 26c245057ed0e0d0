// A small block of memory shared by every process that opens the same backing file.
//
// The block is an mmap(MAP_SHARED) of the file itself. Every process that has the block
// open holds a shared lock on the file for as long as it keeps it; the opener that can
// take the lock exclusively is alone, so it is the creator: it discards whatever the
// file held (the block starts as zeros) and then turns its lock into a shared one.
// The kernel drops a dead process's lock, so a crashed instance never keeps the block
// "in use".
//
// The functions do not lock the block's contents: callers serialise their
// read-change-write sequences themselves (the instance registry uses "svinstancelock").
// Failures are shown with ShowWarning.
#pragma once

#include <cstddef>

struct SvShm {
  void* view;    // the mapped bytes
  size_t size;   // size of the block in bytes
  int created;   // 1 when this process created the block (no other process had it open)
  int fd;        // the backing file, open (and locked) for the life of the record
};

// Opens (creating when missing) the backing file at path and maps size bytes of it.
// Returns the record, or nullptr after a warning:
// "svshmopen SVMALLOC failed", "svshmopen open error %d on '%s'",
// "svshmopen lock error %d on '%s'", "svshmopen ftruncate error %d on '%s'",
// "svshmopen mmap error %d on '%s'" (errno, path).
SvShm* svshmopen(size_t size, const char* path);
// Copies itemsize * count bytes to the start of the block; returns count, or 0 after a
// warning ("svshmwrite null pointer to shared mem", "svshmwrite data length is 0",
// "svshmwrite data size %zu greater than shared mem size %zu"). A failed write changes
// nothing.
size_t svshmwrite(const void* src, size_t itemsize, size_t count, SvShm* shm);
// Copies itemsize * count bytes from the start of the block; returns count, or 0 after
// a warning ("svshmread null pointer to shared mem", "svshmread data length is 0",
// "svshmread data size %zu greater than shared mem size %zu").
size_t svshmread(void* dst, size_t itemsize, size_t count, SvShm* shm);
// Unmaps the block, closes the file (dropping this process's lock) and frees the
// record. nullptr is allowed.
void svshmfree(SvShm* shm);
