// The output buffers of one output stage: its block pool and its fill buffer (Fifo).
// And, until the MP3 decoder keeps its own, that decoder's shared input buffers.
//
// PCM inside an output stage is signed 16-bit, native (little-endian) byte order, two
// channels interleaved left then right: one frame is 4 bytes. A block of the pool holds
// 6912 frames.
//
// Threads: a stage's thread is the only writer of its Fifo, of the pool's pos and frames
// and of busy[i] = 1; the sound device's thread clears busy[i] of the pool of the stage
// that uses the device (sound_channel.h).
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

// The block pool of a stage.
struct BlockPool {
  // The blocks, stored as 16-bit samples so the stages after the fill buffer can work on
  // the samples in place; the fill buffer copies bytes into them.
  std::unique_ptr<int16_t[]> blocks[kSndBlockCount];
  // 1 while block i is queued in the sound device; set by the stage's thread, cleared by
  // the device's completion notice. Sequentially consistent (completion handshake).
  std::atomic<int32_t> busy[kSndBlockCount] = {};
  int32_t frames[kSndBlockCount] = {};  // frames in block i when it was handed over
  int32_t pos = 0;                      // the block now being filled, 0..7

  // The byte view of block i.
  uint8_t* Bytes(int i) { return reinterpret_cast<uint8_t*>(blocks[i].get()); }
  // Allocates every block (existing ones are only cleared). false when one could not be
  // allocated (then none is left).
  bool Allocate();
  void Free();
  // Zero-fills every block.
  void Clear();
  // Blocks now marked busy.
  int Busy() const;
};

// The fill buffer between the decoder side and the block pool. Its storage is always
// the block being filled, never owned.
struct Fifo {
  uint32_t size = 0;      // capacity in bytes; 27648
  uint32_t count = 0;     // bytes now held
  uint32_t readpos = 0;   // ring position of the oldest byte; stays 0 here (a full
                          // storage is handed over whole)
  uint8_t* buf = nullptr; // the storage: the block being filled
  int32_t ownsbuf = 0;    // non-zero: buf is owned and freed with the Fifo; 0 here
};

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
