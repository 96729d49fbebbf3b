#include "cli/win32_folder_resolver.h"

#include "cli/localized.h"
#include "cli/reasons.h"
#include "platform/win32_folder_path.h"

namespace hankaku {

std::u16string Win32FolderResolver::Resolve(const std::u16string& typed, std::u16string& error) {
  Win32Folder folder;
  if (!ResolveWin32Folder(typed, folder)) {
    error = Localized("'{1}': not a valid folder path", {typed});
    return {};
  }
  // Found out here rather than by the run, which would take a listing that
  // fails at a drive's root for an empty drive.
  // An error with no word of its own (a share that cannot be reached, say)
  // is told in the system's words, never as a bare "failed".
  if (const FsError why = CheckWin32Folder(folder); why != FsError::kNone) {
    error = Localized("cannot read folder '{1}': {2}", {folder.shown, LocalizedReason(why)});
    return {};
  }
  fs_.ReachThrough(folder.shown, folder.extended);
  return folder.shown;
}

}  // namespace hankaku
