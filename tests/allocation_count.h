// Counts every allocation a test program makes: a program that links
// allocation_count.cc has its own operator new over malloc.
#pragma once

#include <cstddef>

namespace hankaku {

// Allocations made by this program since it started.
size_t AllocationsMade();

}  // namespace hankaku
