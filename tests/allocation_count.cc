/*
 * Replaces the global operator new with one that adds to a shared counter before it calls malloc;
 * frees take nothing off.
 */
#include "tests/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_allocations{0};

}  // namespace

void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which here would read as out of memory.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }

namespace hankaku {

size_t AllocationsMade() { return g_allocations.load(std::memory_order_relaxed); }

}  // namespace hankaku
