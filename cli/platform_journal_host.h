// Where hankaku-cli keeps its journals: on POSIX in $XDG_STATE_HOME/hankaku,
// or ~/.local/state/hankaku when XDG_STATE_HOME is unset (or not absolute,
// as the XDG base directory rules say to ignore it then), the home being
// $HOME or, when that is unset too, the user's home in the password
// database; on Windows in %LOCALAPPDATA%\hankaku.
#pragma once

#include "cli/journal_host.h"

namespace hankaku {

class PlatformJournalHost final : public JournalHost {
 public:
  std::unique_ptr<JournalStore> OpenStateFolder(std::u16string& where, FsError& error) override;
  std::u16string_view NoStateFolder() const override;
  FsError Resolve(const std::u16string& folder, std::u16string& absolute) override;
};

}  // namespace hankaku
