#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/paths_limits.h"
#include "platform/warning.h"

// The "who else has it open" lock is an open-file-description record lock over the
// whole file rather than flock: like flock it belongs to the open file, lasts until
// that file's last descriptor is closed and is dropped when its process dies, but
// turning the creator's exclusive lock into a shared one is atomic. With flock the exclusive lock
// is dropped before the shared one is taken, and a second opener arriving in that gap
// would wrongly think it is alone and zero the block again.

namespace {

// Sets the lock of the open file; wait: block until it can be had. Returns 0 or errno.
int LockFile(int fd, short type, bool wait) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however large
  int rc;
  do {
    rc = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  } while (rc != 0 && errno == EINTR && wait);
  return rc == 0 ? 0 : errno;
}

void WarnError(const char* format, int err, const char* path) {
  char text[kMessageSize + kPathCapacity];
  std::snprintf(text, sizeof text, format, err, path);
  ShowWarning(text);
}

// Takes this opener's lock: exclusive when no other process has the file open (then
// *created is 1), else shared, waiting while a creator is still clearing the block.
int TakeOpenerLock(int fd, int* created) {
  int err = LockFile(fd, F_WRLCK, false);
  if (err == 0) {
    *created = 1;
    return 0;
  }
  if (err != EAGAIN && err != EACCES) return err;
  *created = 0;
  return LockFile(fd, F_RDLCK, true);
}

// Gives the file the block's size: the creator sets it exactly, a later opener only
// makes a shorter file long enough for its view.
int SizeFile(int fd, size_t size, int created) {
  if (size > static_cast<size_t>(INT64_MAX)) return EFBIG;
  off_t want = static_cast<off_t>(size);
  if (!created) {
    struct stat st{};
    if (fstat(fd, &st) != 0) return errno;
    if (st.st_size >= want) return 0;
  }
  return ftruncate(fd, want) == 0 ? 0 : errno;
}

// The common argument checks of svshmwrite and svshmread; returns the byte count, or
// 0 after the warning.
size_t CheckedLength(const char* who, const void* data, size_t itemsize, size_t count,
                     const SvShm* shm) {
  char text[kMessageSize];
  if (shm == nullptr || shm->view == nullptr || data == nullptr) {
    std::snprintf(text, sizeof text, "%s null pointer to shared mem", who);
    ShowWarning(text);
    return 0;
  }
  size_t bytes = 0;
  bool overflow = __builtin_mul_overflow(itemsize, count, &bytes);
  if (!overflow && bytes == 0) {
    std::snprintf(text, sizeof text, "%s data length is 0", who);
    ShowWarning(text);
    return 0;
  }
  if (overflow || bytes > shm->size) {
    if (overflow)
      std::snprintf(text, sizeof text, "%s data size %zu x %zu greater than shared mem size %zu",
                    who, itemsize, count, shm->size);
    else
      std::snprintf(text, sizeof text, "%s data size %zu greater than shared mem size %zu", who,
                    bytes, shm->size);
    ShowWarning(text);
    return 0;
  }
  return bytes;
}

}  // namespace

SvShm* svshmopen(size_t size, const char* path) {
  if (path == nullptr) path = "";
  SvShm* shm = new (std::nothrow) SvShm{nullptr, size, 0, -1};
  if (shm == nullptr) {
    ShowWarning("svshmopen SVMALLOC failed");
    return nullptr;
  }
  const char* failure = nullptr;
  int err = 0;
  shm->fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (shm->fd < 0) {
    failure = "svshmopen open error %d on '%s'";
    err = errno;
  } else if ((err = TakeOpenerLock(shm->fd, &shm->created)) != 0) {
    failure = "svshmopen lock error %d on '%s'";
  } else if ((err = SizeFile(shm->fd, size, shm->created)) != 0) {
    failure = "svshmopen ftruncate error %d on '%s'";
  } else {
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, shm->fd, 0);
    if (view == MAP_FAILED) {
      failure = "svshmopen mmap error %d on '%s'";
      err = errno;
    } else {
      shm->view = view;
      if (shm->created) {
        std::memset(view, 0, size);  // whatever the file held is stale
        if ((err = LockFile(shm->fd, F_RDLCK, false)) != 0) failure = "svshmopen lock error %d on '%s'";
      }
    }
  }
  if (failure != nullptr) {
    WarnError(failure, err, path);
    svshmfree(shm);
    return nullptr;
  }
  return shm;
}

size_t svshmwrite(const void* src, size_t itemsize, size_t count, SvShm* shm) {
  size_t bytes = CheckedLength("svshmwrite", src, itemsize, count, shm);
  if (bytes == 0) return 0;
  std::memcpy(shm->view, src, bytes);
  return count;
}

size_t svshmread(void* dst, size_t itemsize, size_t count, SvShm* shm) {
  size_t bytes = CheckedLength("svshmread", dst, itemsize, count, shm);
  if (bytes == 0) return 0;
  std::memcpy(dst, shm->view, bytes);
  return count;
}

void svshmfree(SvShm* shm) {
  if (shm == nullptr) return;
  if (shm->view != nullptr) munmap(shm->view, shm->size);
  if (shm->fd >= 0) close(shm->fd);
  delete shm;
}
