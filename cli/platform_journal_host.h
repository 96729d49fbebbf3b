// Where hankaku-cli keeps its journals: on POSIX in $XDG_STATE_HOME/hankaku,
// or ~/.local/state/hankaku when XDG_STATE_HOME is unset (or not absolute,
// as the XDG base directory rules say to ignore it then), the home being
// $HOME or else the user's in the password database; on Windows in
// %LOCALAPPDATA%\hankaku. The locks of folders are files beside the
// journals.
#pragma once

#if defined(_WIN32)
#include <windows.h>

#include <cstdint>
#endif

#include "cli/journal_host.h"

namespace hankaku {

class PlatformJournalHost final : public JournalHost {
 public:
  std::unique_ptr<JournalStore> OpenStateFolder(bool create, std::u16string& where,
                                                FsError& error) override;
  std::u16string NoStateFolder() const override;
  FsError Resolve(const std::u16string& folder, std::u16string& absolute) override;
  FsError LockFolder(const std::u16string& state, const std::u16string& folder, bool wait,
                     const std::atomic<bool>* stop, std::unique_ptr<FolderLock>& lock) override;
#if !defined(_WIN32)
  std::optional<uint64_t> DeviceOf(const std::u16string& absolute) override;
  bool GoneForGood(const std::u16string& root, uint64_t device) override;
#endif
#if defined(_WIN32)
  // Windows spells one folder in many ways: in any case, through "\\?\",
  // through a mapped drive or its share. Two are the same folder when its
  // volume and file ID, or its final path without regard to case, agree.
  bool SameFolder(std::u16string_view stored, std::u16string_view folder) override;

 private:
  struct Identity {
    bool known = false;
    DWORD volume = 0;
    uint64_t index = 0;
    std::u16string final_path;
  };
  static Identity IdentityOf(std::u16string_view absolute);
  // The folder of the run or undo, looked up once.
  std::u16string folder_;
  Identity folder_identity_;
#endif
};

}  // namespace hankaku
