/*
 * Gives reads on a song one shape whether it lies on disk or in memory. An open in memory claims a
 * slot of one static table, and the slot's index is the handle that later calls turn back into a
 * slot before touching the position. The stdio, descriptor and handle style calls on memory all
 * move that one position, so they can be mixed on a handle. Disk songs bypass the table and go to
 * the C library's stream. The lock covers only claiming and freeing; reads and seeks take none, so
 * a handle must not be used by two threads at once.
 */
#include "decoders/memfile.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/decode_session.h"
#include "platform/file_utils.h"
#include "platform/log.h"

namespace {

MemFile g_memfiles[kMemFileSlots];
// Serialises claiming and freeing slots between the play thread and the GUI thread.
std::mutex g_memfilelock;

// The open slot of handle h, or nullptr for a handle outside 1..7 or a free slot.
MemFile* Slot(int h) {
  if (h < 1 || h >= kMemFileSlots) return nullptr;
  MemFile* m = &g_memfiles[h];
  return m->inuse.load(std::memory_order_acquire) != 0 ? m : nullptr;
}

// The memory side of every open: 0 on failure (logged).
int OpenMem(const char* path, std::span<const unsigned char> song) {
  // The test is on the pointer, not the length: a song with non-null data and size 0 opens
  // normally and is at its end at once.
  if (song.data() == nullptr) {
    svLog("svCreateFile not loaded : '%s'", path != nullptr ? path : "");
    return 0;
  }
  std::lock_guard<std::mutex> hold(g_memfilelock);
  // The lowest free slot wins, so a number just closed may be handed out again by the next open. A
  // copy of a handle kept after its close can therefore address a different song.
  for (int h = 1; h < kMemFileSlots; ++h) {
    MemFile& m = g_memfiles[h];
    // Relaxed is enough here, since inuse changes only under the lock held by this loop.
    if (m.inuse.load(std::memory_order_relaxed) != 0) continue;
    m.errflag = 0;
    m.start = song.data();
    m.size = static_cast<int64_t>(song.size());
    m.pos = 0;
    // Stored last, with release: a thread whose acquire load in Slot sees 1 also sees the fields
    // set above.
    m.inuse.store(1, std::memory_order_release);
    return h;
  }
  svLog("svCreateFile failed, no more FILE handles available");
  return 0;
}

// The target of a seek, clamped to [0, size]; -1 for an unknown whence. The sum is
// formed only when it cannot overflow, so no offset outside the song is ever made.
int64_t SeekTarget(const MemFile& m, int64_t offset, int whence) {
  int64_t base;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = m.pos; break;
    case SEEK_END: base = m.size; break;
    default: return -1;
  }
  // base lies in 0..size, so neither size - base nor -base can overflow. With size 100, pos 40 and
  // SEEK_CUR, an offset of 70 exceeds 60 and gives 100, -50 is below -40 and gives 0, and -10
  // gives 30.
  if (offset > m.size - base) return m.size;  // past the end: the end
  if (offset < -base) return 0;               // before the start: the start
  return base + offset;
}

// Copies n bytes (0 <= n <= size - pos) and advances.
void CopyOut(MemFile& m, void* dst, int64_t n) {
  // The guard keeps memcpy from being called with a null dst or start when nothing is to be
  // copied.
  if (n > 0) std::memcpy(dst, m.start + m.pos, static_cast<size_t>(n));
  m.pos += n;
}

}  // namespace

// ---- Stdio style -------------------------------------------------------------------------

int memfopen(const char* path, std::span<const unsigned char> song) { return OpenMem(path, song); }

int memfclose(int h) {
  std::lock_guard<std::mutex> hold(g_memfilelock);
  // Looked up under the lock, so of two closes of one open handle the second finds the slot free
  // and gets -1. The song's bytes are only borrowed and are not released here.
  MemFile* m = Slot(h);
  if (m == nullptr) return -1;
  m->inuse.store(0, std::memory_order_release);
  return 0;
}

size_t memfread(void* dst, size_t size, size_t count, int h) {
  MemFile* m = Slot(h);
  if (m == nullptr) return 0;
  // Also keeps the division below from dividing by zero.
  if (size == 0 || count == 0) {
    m->errflag = 1;
    return 0;
  }
  uint64_t left = static_cast<uint64_t>(m->size - m->pos);
  // Compared by division, so a size * count that would overflow is simply "beyond the
  // end" and the product is formed only when it fits in what is left.
  if (count > left / size) {
    // With 10 bytes left, size 4 and count 5, whole is 2: 8 bytes are copied, the last 2 are
    // skipped and 2 is returned. The error indicator stays as it was.
    uint64_t whole = left / size;
    CopyOut(*m, dst, static_cast<int64_t>(whole * size));
    m->pos = m->size;  // a trailing partial element is skipped
    return static_cast<size_t>(whole);
  }
  CopyOut(*m, dst, static_cast<int64_t>(size * count));
  return count;
}

int memfseek(int h, int64_t offset, int whence) { return memlseek(h, offset, whence) < 0 ? -1 : 0; }

int64_t memftell(int h) {
  MemFile* m = Slot(h);
  return m != nullptr ? m->pos : -1;
}

int memfeof(int h) {
  MemFile* m = Slot(h);
  // Unlike feof, this turns true as soon as the position reaches the end, without a read having
  // come up short, and a seek back makes it false again.
  return m == nullptr || m->pos >= m->size ? 1 : 0;
}

int memferror(int h) {
  MemFile* m = Slot(h);
  return m == nullptr ? 1 : m->errflag;
}

void memclearerr(int h) {
  if (MemFile* m = Slot(h)) m->errflag = 0;
}

void memrewind(int h) {
  // Unlike stdio's rewind, this leaves the error indicator set; memclearerr resets it.
  if (MemFile* m = Slot(h)) m->pos = 0;
}

int memfgetpos(int h, int64_t* pos) {
  int64_t p = memftell(h);
  if (p < 0 || pos == nullptr) return -1;
  *pos = p;
  return 0;
}

int memfsetpos(int h, int64_t pos) { return memfseek(h, pos, SEEK_SET); }

int memfstat(int h, struct stat* st) {
  MemFile* m = Slot(h);
  if (m == nullptr || st == nullptr) return -1;
  std::memset(st, 0, sizeof *st);
  st->st_mode = S_IFREG;
  st->st_size = static_cast<off_t>(m->size);
  return 0;
}

int memstat(std::span<const unsigned char> song, struct stat* st) {
  if (song.data() == nullptr || st == nullptr) return -1;
  std::memset(st, 0, sizeof *st);
  st->st_mode = S_IFREG;
  st->st_size = static_cast<off_t>(song.size());
  return 0;
}

// ---- Descriptor style ----------------------------------------------------------------------

int memopen(const char* path, std::span<const unsigned char> song) {
  int h = OpenMem(path, song);
  // 0 is a valid file descriptor by convention, so failure has to become -1 for callers that test
  // for a negative value.
  return h != 0 ? h : -1;
}

int64_t memread(int h, void* dst, int64_t length) {
  MemFile* m = Slot(h);
  if (m == nullptr || length < 0) return -1;
  int64_t n = m->size - m->pos;
  if (n > length) n = length;
  CopyOut(*m, dst, n);
  return n;
}

int64_t memlseek(int h, int64_t offset, int whence) {
  MemFile* m = Slot(h);
  if (m == nullptr) return -1;
  int64_t target = SeekTarget(*m, offset, whence);
  if (target < 0) return -1;
  m->pos = target;
  return target;
}

// ---- Handle style ------------------------------------------------------------------------------

SvFile svCreateFile(const DecodeSession& s) { return svCreateFile(s.path, s.fromfile, s.memory); }

SvFile svCreateFile(const char* path, int fromfile, std::span<const unsigned char> song) {
  SvFile f;
  if (fromfile == 0) {
    f.mem = OpenMem(path, song);
    return f;
  }
  if (path == nullptr || *path == '\0') {
    svLog("svCreateFile null path (CREATE_ALWAYS)");
    return f;
  }
  f.stream = svfopen(path, "rb");
  if (f.stream == nullptr) svLog("svCreateFile svfopen '%s'", path);
  return f;
}

int svReadFile(SvFile f, void* buf, uint32_t len, uint32_t* got) {
  uint32_t dummy = 0;
  uint32_t& count = got != nullptr ? *got : dummy;
  count = 0;
  if (f.stream != nullptr) {
    size_t n = std::fread(buf, 1, len, f.stream);
    // A short count alone is just the end of the file and succeeds; only the stream's error flag
    // makes it a failure, and then the bytes already read are reported as 0.
    if (n < len && std::ferror(f.stream)) {
      svLog("svReadFile fread errno=%d", errno);
      return 0;
    }
    count = static_cast<uint32_t>(n);
    return 1;
  }
  MemFile* m = Slot(f.mem);
  if (m == nullptr) {
    svLog("svReadFile bad memfile pointer=%d", f.mem);
    return 0;
  }
  int64_t n = m->size - m->pos;
  if (n > static_cast<int64_t>(len)) n = len;
  CopyOut(*m, buf, n);
  count = static_cast<uint32_t>(n);
  return 1;
}

int64_t svSetFilePointer(SvFile f, int64_t distance, int method) {
  if (f.stream == nullptr && Slot(f.mem) == nullptr) {
    svLog("svSetFilePointer (g_usesongmem) bad memfile pointer=%d", f.mem);
    return -1;
  }
  // Checked before the disk and memory paths part, so a bad method is logged for both; memlseek
  // itself would refuse it silently.
  if (method < 0 || method > 2) {
    svLog("svSetFilePointer fseek bad method");
    return -1;
  }
  // The methods 0, 1 and 2 are SEEK_SET, SEEK_CUR and SEEK_END.
  if (f.stream != nullptr) {
    // The stream's own rules hold on disk: a target before the start fails, and one past the end
    // is kept rather than clamped as in memory.
    if (fseeko(f.stream, static_cast<off_t>(distance), method) != 0) {
      svLog("svSetFilePointer fseek file=x%lx method=%d position=%lld",
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(f.stream)), method,
            static_cast<long long>(distance));
      return -1;
    }
    return static_cast<int64_t>(ftello(f.stream));
  }
  return memlseek(f.mem, distance, method);
}

int64_t svGetFileSize(SvFile f) {
  if (f.stream != nullptr) {
    off_t here = ftello(f.stream);
    if (here < 0) {
      svLog("svGetFileSize ftell failed");
      return 0;
    }
    off_t size = fseeko(f.stream, 0, SEEK_END) == 0 ? ftello(f.stream) : -1;
    // The restoring seek comes first in the condition, so it runs even when measuring the size
    // failed.
    if (fseeko(f.stream, here, SEEK_SET) != 0 || size < 0) {
      svLog("svGetFileSize fseek failed errno=%d", errno);
      return 0;
    }
    return static_cast<int64_t>(size);
  }
  int64_t here = memftell(f.mem);
  if (here < 0) {
    svLog("svGetFileSize memftell failed");
    return 0;
  }
  int64_t size = memlseek(f.mem, 0, SEEK_END);
  memlseek(f.mem, here, SEEK_SET);
  return size;
}

void svCloseFile(SvFile& f) {
  if (f.stream != nullptr) std::fclose(f.stream);
  if (f.mem != 0) memfclose(f.mem);
  // Emptying f makes a second close of it do nothing. Copies of f are not emptied and must not be
  // used afterwards.
  f = SvFile{};
}

// A number out of range yields slot 0, which no open claims.
const MemFile& MemFileSlotForTest(int h) { return g_memfiles[h < 0 || h >= kMemFileSlots ? 0 : h]; }
