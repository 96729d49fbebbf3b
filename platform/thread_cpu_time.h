// How long the calling thread has run on a CPU, which a run's thread sizing
// sets against the wall time of its work: a thread that waits on a file
// server takes little.
#pragma once

#include <chrono>

namespace hankaku {

// The calling thread's CPU time so far, user and system alike (the work of a
// local disk is the kernel's); zero where it cannot be told.
std::chrono::nanoseconds ThreadCpuTime();

}  // namespace hankaku
