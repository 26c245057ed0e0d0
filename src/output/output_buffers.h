// The output buffers: the block pool and the fill buffer (Fifo) of the output stage,
// allocated once at startup and kept until exit, and the shared input buffers of the
// MP3 decoder.
//
// PCM inside the output stage is signed 16-bit, native (little-endian) byte order, two
// channels interleaved left then right: one frame is 4 bytes. A block of the pool holds
// 6912 frames.
//
// Threads: svAllocBuffers and svFreeBuffers run on the GUI thread at startup and exit,
// while no play thread exists. The play thread is the only writer of the Fifo,
// g_sndpos, g_sndframes, g_fifoready and of g_sndbusy[i] = 1; the sound device's thread
// clears g_sndbusy[i] (sound_channel.h).
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>

static_assert(std::endian::native == std::endian::little,
              "the output stage keeps 16-bit little-endian PCM in native order");

inline constexpr int kSndBlockCount = 8;         // blocks of the pool
inline constexpr int kSndBlockBytes = 27648;     // bytes of one block
inline constexpr int kSndBlockFrames = kSndBlockBytes / 4;  // 6912 stereo frames
inline constexpr int kMp3InputBytes = 200000;    // g_mp3inpbuf
inline constexpr int kMp3DecodeBytes = 13816;    // g_mp3decbuf

// The MP3 decoder's input and decode buffers.
extern std::unique_ptr<uint8_t[]> g_mp3inpbuf;
extern std::unique_ptr<uint8_t[]> g_mp3decbuf;
// The block pool. Stored as 16-bit samples so the stages after the fill buffer can
// work on the samples in place; the fill buffer copies bytes into it.
extern std::unique_ptr<int16_t[]> g_sndbuf[kSndBlockCount];
// 1 while block i is queued in the sound device; set by the play thread, cleared by the
// device's completion notice. Sequentially consistent (completion handshake).
extern std::atomic<int32_t> g_sndbusy[kSndBlockCount];
// Frames in block i when it was handed over (play thread).
extern int32_t g_sndframes[kSndBlockCount];
// The block now being filled, 0..7 (play thread).
extern int32_t g_sndpos;
// 1 from the moment the writer starts handing the current block over until the
// hand-over succeeds, else 0. Written by the play thread; decoders print it.
extern std::atomic<int32_t> g_fifoready;
// Mono-to-stereo conversion buffer of svOutputWrite; only grows (play thread).
extern std::unique_ptr<uint8_t[]> g_monobuf;
extern uint32_t g_monobufsize;  // its capacity in bytes

// The fill buffer between the decoder side and the block pool. Its storage is always
// the block being filled, never owned.
struct Fifo {
  uint32_t size = 0;      // capacity in bytes; 27648
  uint32_t count = 0;     // bytes now held
  uint32_t readpos = 0;   // ring position of the oldest byte; stays 0 here (a full
                          // storage is handed over whole)
  uint8_t* buf = nullptr; // the storage: the g_sndbuf block being filled
  int32_t ownsbuf = 0;    // non-zero: buf is owned and freed with the Fifo; 0 here
};
// The one Fifo, created by svAllocBuffers.
extern std::unique_ptr<Fifo> g_fifo;

// The byte view of block i.
inline uint8_t* SndBlockBytes(int i) { return reinterpret_cast<uint8_t*>(g_sndbuf[i].get()); }

// Allocates every output buffer (existing ones are only cleared) and creates the Fifo
// over block 0. Returns 0, or 1 after "svAllocBuffers SVMALLOC g_mp3inpbuf failed",
// "... g_mp3decbuf failed", "... g_sndbuf failed" or "svFifoCreate failed".
int svAllocBuffers();
// Frees every output buffer and the Fifo; safe to call when nothing is allocated.
void svFreeBuffers();
// Zero-fills the blocks, the MP3 buffers and g_monobuf, and empties the Fifo.
void svClearBuffers();
// The same without the blocks (some may still be queued in the device): empties the
// Fifo, zero-filling the block it points at, and zero-fills g_monobuf and the MP3 buffers.
void svClearWorkBuffers();

// Fifo operations.
// Sets up fifo over storage of size bytes: fifo, or nullptr for a null fifo or storage.
Fifo* svFifoCreate(Fifo* fifo, uint8_t* storage, uint32_t size);
// Frees the storage when owned, then clears the record.
void svFifoDelete(Fifo* fifo);
// Points a Fifo that does not own its storage at storage; a non-null storage empties it.
void svFifoSetBuffer(Fifo* fifo, uint8_t* storage);
// Empties the Fifo and zero-fills its storage.
void svFifoClear(Fifo* fifo);
uint32_t svFifoCount(const Fifo* fifo);  // bytes held
uint32_t svFifoFree(const Fifo* fifo);   // room left
// Ring write of at most the free room: returns the bytes stored (0 without storage).
uint32_t svFifoPut(Fifo* fifo, const uint8_t* src, uint32_t len);
