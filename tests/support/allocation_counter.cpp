/*
 * Sends the four replaced forms of operator new through one counting helper built on malloc, and
 * the matching deletes to free.
 */
#include "support/allocation_counter.h"

#include <cstdlib>
#include <new>

thread_local bool t_counting = false;
std::atomic<long> g_allocations{0};

namespace {
void* Allocate(std::size_t n) {
  if (t_counting) g_allocations.fetch_add(1);
  // malloc(0) may return null, which the throwing forms would turn into bad_alloc, so a request
  // for 0 bytes asks for 1.
  return std::malloc(n ? n : 1);
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
