// Putting another folder in place of one a run has listed and not yet
// visited, as another user of a shared folder could: from the Linux side
// under Wine, where the prefix's drive C: is a plain Linux folder, or by a
// second Windows process.
#pragma once

#include <string>

namespace hankaku {

// Under Wine, through Linux's own calls: renames the folder `folder` to
// `away` and puts a symbolic link to `target` in its place. False when
// Linux cannot be reached (not under Wine) or a call fails.
bool SwapForLinuxLink(const std::string& folder, const std::string& away,
                      const std::string& target);

// By a second process, cmd's "move": moves the folder `folder` to `away`
// and the folder `other` into its place. False when either move fails.
bool SwapByAnotherProcess(const std::string& folder, const std::string& away,
                          const std::string& other);

// Whether a second process can move the folder `folder` to `away` (and,
// where it could, back again).
bool AnotherProcessCanMove(const std::string& folder, const std::string& away);

}  // namespace hankaku
