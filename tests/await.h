// A bounded wait on something another process does, for tests that must not
// hang where it is never done.
#pragma once

#include <chrono>
#include <thread>

namespace hankaku {

// Asks `done` every few milliseconds until it holds or `patience` has
// passed; says whether it held. The default is far longer than a mount or a
// process's end takes on a loaded machine: a bound only for what hangs.
template <class Done>
bool Await(const Done& done, std::chrono::seconds patience = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace hankaku
