// Memory files: read handles on the songs that the song buffer manager loaded into the
// song memory, so that every decoder and every library it calls reads a song the same
// way whether it lies on disk or in memory.
//
// A handle is a small integer 1..7 (0 stands for "no file"); at most seven memory files
// are open at once, on any threads. A song is opened by its bytes, handed in by whoever
// loaded it (a decode session's memory), and named by its path in the log lines; a
// song whose bytes are null (data() == nullptr) is not loaded. A memory file never
// reads past its song's end. The bytes must stay in place and unchanged while any
// memory file on them is open.
//
// Three families of entry points share one implementation:
//   handle style (svCreateFile ...): disk or memory chosen by fromfile at open; logs;
//   stdio style (memfopen ... memfstat): a handle stands in for a FILE*; logs nothing;
//   descriptor style (memopen, memread, memlseek): a handle stands in for an fd.
// A library adapter passes the handle (or a record holding it) as the user data of the
// library's callback interface and forwards each callback to the stdio or descriptor
// style call of the same meaning (see sndfile_io.cpp).
//
// Positions are 64-bit offsets from the song's first byte and always lie in
// [0, size]: a seek before the start lands on the start, a seek past the end lands on
// the end (the next read returns nothing, as stdio would).
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

struct DecodeSession;

inline constexpr int kMemFileSlots = 8;  // slot 0 is never used: handles 1..7

// One slot of the memory-file table. A slot is claimed and freed under the table's
// lock; while it is open only the thread that opened it uses the other fields.
struct MemFile {
  std::atomic<int32_t> inuse{0};  // 1 while the slot is open
  int32_t errflag = 0;            // error indicator: set by a read of zero bytes,
                                  // cleared at open and by memclearerr
  const unsigned char* start = nullptr;  // first byte of the song
  int64_t size = 0;               // the song's length in bytes
  int64_t pos = 0;                // offset of the next byte to read, 0..size
};

// ---- Stdio style ---------------------------------------------------------------------

// Opens the loaded song song, named path. Returns the handle 1..7, or 0 after logging
// "svCreateFile not loaded : '%s'" (null bytes) or "svCreateFile failed, no more FILE
// handles available".
int memfopen(const char* path, std::span<const unsigned char> song);
// Frees the slot. 0, or -1 for a handle that is not open.
int memfclose(int h);
// Reads up to count elements of size bytes; returns the whole elements read. When the
// song ends inside an element, that partial element is skipped (the position goes to
// the end). A request of 0 bytes sets the error indicator and returns 0.
size_t memfread(void* dst, size_t size, size_t count, int h);
// Moves the position (whence SEEK_SET, SEEK_CUR or SEEK_END), clamped to the song.
// 0, or -1 for a bad handle or whence.
int memfseek(int h, int64_t offset, int whence);
// The position, or -1 for a bad handle.
int64_t memftell(int h);
// 1 when the position is at the end (also for a bad handle), else 0.
int memfeof(int h);
// The error indicator (1 for a bad handle).
int memferror(int h);
void memclearerr(int h);
void memrewind(int h);
// Stores the position in *pos: 0, or -1 for a bad handle or a null pos.
int memfgetpos(int h, int64_t* pos);
// memfseek(h, pos, SEEK_SET).
int memfsetpos(int h, int64_t pos);
// Clears *st and fills in a regular file of the song's size. 0, or -1.
int memfstat(int h, struct stat* st);
// The status of a loaded song (whatever handles are open): a regular file of that
// song's size. 0, or -1 when the song is not loaded (null bytes) or st is null.
int memstat(std::span<const unsigned char> song, struct stat* st);

// ---- Descriptor style -------------------------------------------------------------------

// memfopen; -1 instead of 0 on failure.
int memopen(const char* path, std::span<const unsigned char> song);
// Reads up to length bytes: the count, 0 at the end, -1 for a bad handle or a negative
// length.
int64_t memread(int h, void* dst, int64_t length);
// memfseek returning the new position, or -1.
int64_t memlseek(int h, int64_t offset, int whence);

// ---- Handle style ------------------------------------------------------------------------

// A song file opened by svCreateFile: a stdio stream on disk, or a memory file.
struct SvFile {
  FILE* stream = nullptr;  // disk: the open stream
  int mem = 0;             // memory: the handle 1..7
  explicit operator bool() const { return stream != nullptr || mem != 0; }
};

// Opens path for reading: from disk when fromfile is non-zero, else from its bytes song
// in the song memory. An empty SvFile on failure, logged: "svCreateFile null path
// (CREATE_ALWAYS)", "svCreateFile svfopen '%s'" or the memfopen lines.
SvFile svCreateFile(const char* path, int fromfile, std::span<const unsigned char> song);
// The song of session s: svCreateFile(s.path, s.fromfile, s.memory).
SvFile svCreateFile(const DecodeSession& s);
// Reads up to len bytes into buf and stores the count in *got (0 at the end). 1, or 0
// with *got = 0 after "svReadFile bad memfile pointer=%d" (or a disk read error,
// "svReadFile fread errno=%d").
int svReadFile(SvFile f, void* buf, uint32_t len, uint32_t* got);
// Moves the position (method 0 from the start, 1 from the current position, 2 from the
// end) and returns the new position, or -1 after "svSetFilePointer (g_usesongmem) bad
// memfile pointer=%d", "svSetFilePointer fseek bad method" or "svSetFilePointer fseek
// file=x%lx method=%d position=%lld".
int64_t svSetFilePointer(SvFile f, int64_t distance, int method);
// The file's size, the position left where it was; 0 after "svGetFileSize ftell
// failed" / "svGetFileSize memftell failed".
int64_t svGetFileSize(SvFile f);
// Closes the stream or frees the memory file, and empties f.
void svCloseFile(SvFile& f);

// ---- Ownership ------------------------------------------------------------------------------

// Owns one open memory-file handle and closes it when it goes.
class MemFileHandle {
 public:
  MemFileHandle() = default;
  explicit MemFileHandle(int h) : h_(h) {}
  ~MemFileHandle() { reset(); }
  MemFileHandle(const MemFileHandle&) = delete;
  MemFileHandle& operator=(const MemFileHandle&) = delete;

  int get() const { return h_; }
  explicit operator bool() const { return h_ > 0; }
  void reset(int h = 0) {
    if (h_ > 0) memfclose(h_);
    h_ = h;
  }

 private:
  int h_ = 0;
};

// Slot h (0..7) of the table, for tests on the thread that uses it.
const MemFile& MemFileSlotForTest(int h);
