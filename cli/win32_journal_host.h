// Journals of hankaku-cli.exe: in %LOCALAPPDATA%\hankaku.
#pragma once

#include "cli/journal_host.h"

namespace hankaku {

class Win32JournalHost final : public JournalHost {
 public:
  std::unique_ptr<JournalStore> OpenStateFolder(std::u16string& where, FsError& error) override;
  FsError Resolve(const std::u16string& folder, std::u16string& absolute) override;
};

}  // namespace hankaku
