#include <windows.h>

#include "cli/cli_options.h"
#include "cli/platform_journal_host.h"
#include "platform/folder_journal_store.h"
#include "platform/wide_text.h"
#include "platform/win32_errors.h"

namespace hankaku {
namespace {

// Makes `folder` and the folders above it that are missing.
FsError MakeFolders(const std::u16string& folder) {
  // The first separator after the drive or share is the root's.
  for (size_t at = folder.find(u'\\', 3);; at = folder.find(u'\\', at + 1)) {
    const std::u16string path = folder.substr(0, at);
    if (!CreateDirectoryW(AsWide(path.c_str()), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS && at == std::u16string::npos) {
      return FsErrorFromWin32(GetLastError());
    }
    if (at == std::u16string::npos) break;
  }
  const DWORD attributes = GetFileAttributesW(AsWide(folder.c_str()));
  if (attributes == INVALID_FILE_ATTRIBUTES) return FsErrorFromWin32(GetLastError());
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FsError::kNone : FsError::kNotAFolder;
}

}  // namespace

std::u16string_view PlatformJournalHost::NoStateFolder() const {
  return u"set LOCALAPPDATA to a folder: it is unset, or longer than a path may be";
}

std::unique_ptr<JournalStore> PlatformJournalHost::OpenStateFolder(std::u16string& where,
                                                                   FsError& error) {
  wchar_t local[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    where.clear();
    error = FsError::kNotFound;
    return nullptr;
  }
  where.assign(AsUtf16(local), length);
  while (where.size() > 3 && where.back() == u'\\') where.pop_back();
  where += u"\\hankaku";
  error = MakeFolders(where);
  if (error != FsError::kNone) return nullptr;
  return std::make_unique<FolderJournalStore>(where);
}

FsError PlatformJournalHost::Resolve(const std::u16string& folder, std::u16string& absolute) {
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(AsWide(folder.c_str()), MAX_PATH, full, nullptr);
  if (length == 0) return FsErrorFromWin32(GetLastError());
  if (length >= MAX_PATH) return FsError::kNameTooLong;
  const DWORD attributes = GetFileAttributesW(full);
  if (attributes == INVALID_FILE_ATTRIBUTES) return FsErrorFromWin32(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return FsError::kNotAFolder;
  // Wine gives a drive's current folder ("C:") with a trailing separator;
  // without it, the folder is written one way whichever way it was typed.
  absolute = TrimTrailingSeparators(std::u16string(AsUtf16(full), length), u'\\');
  return FsError::kNone;
}

}  // namespace hankaku
