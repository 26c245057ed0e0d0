/*
 * Keeps a stage's sample blocks and the byte ring that fills them. The ring runs over storage
 * handed to it, so pointing it at another block with svFifoSetBuffer starts it empty there.
 * Nothing here locks: the busy flags are atomic, the ring's fields are plain.
 */
#include "output/output_buffers.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/log.h"

namespace {

// Allocates a zeroed array of n elements unless one exists, in which case it is cleared.
template <typename T>
bool AllocOrClear(std::unique_ptr<T[]>& p, std::size_t n) {
  // An existing array is kept whatever its length, so n must be the same on each call.
  if (!p) p.reset(new (std::nothrow) T[n]);
  if (!p) return false;
  std::fill_n(p.get(), n, T{});
  return true;
}

}  // namespace

bool BlockPool::Allocate() {
  for (auto& block : blocks) {
    if (!AllocOrClear(block, kSndBlockBytes / 2)) {
      Free();
      return false;
    }
  }
  return true;
}

void BlockPool::Free() {
  for (auto& b : blocks) b.reset();
}

void BlockPool::Clear() {
  for (auto& b : blocks)
    if (b) std::fill_n(b.get(), kSndBlockBytes / 2, int16_t{0});
}

int BlockPool::Busy() const {
  int n = 0;
  for (const auto& b : busy) n += b.load() == 1;
  return n;
}

Fifo* svFifoCreate(Fifo* fifo, uint8_t* storage, uint32_t size) {
  if (fifo == nullptr || storage == nullptr) return nullptr;
  *fifo = Fifo{size, 0, 0, storage, 0};
  return fifo;
}

void svFifoDelete(Fifo* fifo) {
  if (fifo == nullptr) return;
  if (fifo->ownsbuf) delete[] fifo->buf;
  *fifo = Fifo{};
}

void svFifoSetBuffer(Fifo* fifo, uint8_t* storage) {
  if (fifo == nullptr || fifo->ownsbuf) return;
  fifo->buf = storage;
  if (storage != nullptr) {
    fifo->count = 0;
    fifo->readpos = 0;
  }
}

void svFifoClear(Fifo* fifo) {
  if (fifo == nullptr) return;
  fifo->count = 0;
  fifo->readpos = 0;
  if (fifo->buf != nullptr) std::memset(fifo->buf, 0, fifo->size);
}

uint32_t svFifoCount(const Fifo* fifo) { return fifo ? fifo->count : 0; }

uint32_t svFifoFree(const Fifo* fifo) { return fifo ? fifo->size - fifo->count : 0; }

uint32_t svFifoPut(Fifo* fifo, const uint8_t* src, uint32_t len) {
  if (fifo == nullptr || fifo->buf == nullptr || fifo->size == 0) return 0;
  // Cutting len to the free room keeps count within size, so this unsigned subtraction cannot
  // wrap.
  len = std::min(len, fifo->size - fifo->count);
  if (len == 0) return 0;
  // The write may wrap: with size 27648, readpos 20000, count 5000 and len 4000, at is 25000, so
  // 2648 bytes go there and 1352 to the start.
  uint32_t at = (fifo->readpos + fifo->count) % fifo->size;
  uint32_t first = std::min(len, fifo->size - at);
  std::memcpy(fifo->buf + at, src, first);
  std::memcpy(fifo->buf, src + first, len - first);
  fifo->count += len;
  return len;
}
