/*
 * Replaces the global new and delete so that blocks passing through them are counted in three
 * shared atomics. Array and sized forms end in the plain ones, which counts a block once. Each
 * mark resets the one peak, ending any earlier peak measurement.
 */
#include "support/heap.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
std::atomic<std::uint64_t> g_allocations{0};

void note_alloc(void* p) {
  if (p == nullptr) return;
  ++g_allocations;
  const std::size_t live = g_live += malloc_usable_size(p);
  std::size_t peak = g_peak.load();
  // A failed exchange reloads peak, so the loop ends once another thread has stored a higher one.
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}

void note_free(void* p) {
  // The size is read from the block itself, so this must run before free.
  if (p != nullptr) g_live -= malloc_usable_size(p);
}

}  // namespace

namespace vq_bench {

HeapMark heap_mark() {
  const std::size_t live = g_live.load();
  g_peak = live;
  return {live, g_allocations.load()};
}

std::size_t heap_peak_since(const HeapMark& mark) {
  const std::size_t peak = g_peak.load();
  // A later mark taken at a lower live count can leave the peak below this mark, where the
  // unsigned difference would wrap.
  return peak > mark.live ? peak - mark.live : 0;
}

std::uint64_t allocations_since(const HeapMark& mark) {
  return g_allocations.load() - mark.allocations;
}

}  // namespace vq_bench

// The replaced allocation functions pair malloc with free; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  note_alloc(p);
  return p;
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  note_free(p);
  std::free(p);
}
void operator delete[](void* p) noexcept {
  operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  operator delete(p);
}
