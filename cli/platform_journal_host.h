// Where hankaku-cli keeps its journals: on POSIX in $XDG_STATE_HOME/hankaku,
// or ~/.local/state/hankaku when XDG_STATE_HOME is unset (or not absolute,
// as the XDG base directory rules say to ignore it then), the home being
// $HOME or else the user's in the password database; on Windows in
// %LOCALAPPDATA%\hankaku. The locks of folders are files beside the
// journals.
#pragma once

#include "cli/journal_host.h"

namespace hankaku {

class PlatformJournalHost final : public JournalHost {
 public:
  std::unique_ptr<JournalStore> OpenStateFolder(bool create, std::u16string& where,
                                                FsError& error) override;
  std::u16string_view NoStateFolder() const override;
  FsError Resolve(const std::u16string& folder, std::u16string& absolute) override;
  FsError LockFolder(const std::u16string& state, const std::u16string& folder, bool wait,
                     const std::atomic<bool>* stop, std::unique_ptr<FolderLock>& lock) override;
};

}  // namespace hankaku
