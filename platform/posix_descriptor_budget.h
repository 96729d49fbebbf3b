// How many folders a POSIX run may hold open at once, out of the
// descriptors RLIMIT_NOFILE gives the process.
#pragma once

#include <cstddef>

namespace hankaku {

// Deep enough for any real tree; deeper folders are opened again, name by
// name from an open folder above them.
inline constexpr size_t kMaxOpenFolders = 64;
// A chain of open folders needs its first folder and the one in use.
inline constexpr size_t kMinOpenFolders = 2;

// The budget RLIMIT_NOFILE leaves, beside the descriptors open now (the
// standard streams, any the process was handed) and a few for the rest of
// the process; at most kMaxOpenFolders.
size_t DefaultFolderBudget();
// What the chains of a run's threads may hold open between them: an eighth
// of what RLIMIT_NOFILE leaves, and no less than one chain's budget, which
// the threads then share; at most 256, which a server that bears few open
// folders can bear too. A run on a slow share wants a hundred threads or
// more, each with a chain of its own, if a short one.
size_t DefaultThreadChainsBudget();
// Seven eighths of what RLIMIT_NOFILE leaves beyond the threads' chains
// (the rest is for the rest of the process); at most 65,536.
size_t DefaultKeptBudget();
// Raises the soft RLIMIT_NOFILE as far as the hard one lets it, up to
// what the most kept folders need: a limit left low only makes a run
// find its folders again by their paths.
void RaiseDescriptorLimit();

}  // namespace hankaku
