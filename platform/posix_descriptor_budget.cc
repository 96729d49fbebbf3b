#include "platform/posix_descriptor_budget.h"

#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace hankaku {
namespace {

// Descriptors left beside the chain for what a front end opens while the
// run goes on (a journal, say).
constexpr rlim_t kOtherDescriptors = 8;
// Below this many, the descriptors open now are counted; a larger limit
// leaves the chain its most anyway.
constexpr rlim_t kCountedDescriptors = 1024;

// How many of the descriptors below `limit` are open: the standard streams,
// and whatever the process was handed. One poll that waits for nothing
// marks each closed one, where a call for each would cost far more.
rlim_t OpenDescriptors(rlim_t limit) {
  const rlim_t counted = std::min(limit, kCountedDescriptors);
  std::vector<pollfd> fds(counted);
  for (rlim_t fd = 0; fd < counted; ++fd) fds[fd] = {static_cast<int>(fd), 0, 0};
  int polled;
  do {
    polled = poll(fds.data(), static_cast<nfds_t>(counted), 0);
  } while (polled < 0 && errno == EINTR);
  // Not known: every one is taken to be open, which leaves the run fewer.
  if (polled < 0) return counted;
  return static_cast<rlim_t>(std::count_if(
      fds.begin(), fds.end(), [](const pollfd& fd) { return fd.revents != POLLNVAL; }));
}

// Kept open from their listing to their renames at most: the kernel's
// memory for an open folder is small, but not nothing.
constexpr rlim_t kMaxKeptFolders = 1 << 16;

// The descriptors RLIMIT_NOFILE leaves, beside those open now (the standard
// streams, any the process was handed) and a few for the rest of the
// process.
rlim_t SpareDescriptors() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kMaxOpenFolders + 2 * kMaxKeptFolders;
  }
  const rlim_t taken = OpenDescriptors(limit.rlim_cur) + kOtherDescriptors;
  return limit.rlim_cur > taken ? limit.rlim_cur - taken : 0;
}

// What the threads' chains may hold open between them at most. A share's
// server may bear far fewer open folders than the process may open
// (smbnetfs bears 1,024 for all its clients together), and a chain's
// folders, unlike kept ones, cannot be given back: so many leave a hundred
// threads two each, and twelve threads twenty.
constexpr rlim_t kMostThreadChainFolders = 256;

size_t FolderBudget(rlim_t spare) {
  return static_cast<size_t>(std::clamp<rlim_t>(spare, kMinOpenFolders, kMaxOpenFolders));
}

size_t ThreadChainsBudget(rlim_t spare) {
  return static_cast<size_t>(
      std::clamp<rlim_t>(spare / 8, FolderBudget(spare), kMostThreadChainFolders));
}

}  // namespace

size_t DefaultFolderBudget() { return FolderBudget(SpareDescriptors()); }

size_t DefaultThreadChainsBudget() { return ThreadChainsBudget(SpareDescriptors()); }

size_t DefaultKeptBudget() {
  const rlim_t spare = SpareDescriptors();
  const rlim_t chains = ThreadChainsBudget(spare);
  const rlim_t beyond_chains = spare > chains ? spare - chains : 0;
  return static_cast<size_t>(std::min<rlim_t>(beyond_chains - beyond_chains / 8, kMaxKeptFolders));
}

void RaiseDescriptorLimit() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, 2 * kMaxKeptFolders);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace hankaku
