#include "platform/win32_file_system.h"

#include <windows.h>

#include "platform/wide_text.h"
#include "platform/win32_errors.h"

namespace hankaku {

PathSyntax Win32FileSystem::syntax() const {
  return PathSyntax{u'\\', MAX_PATH, /*separator_after_separator=*/true, /*name_limit=*/255};
}

FsError Win32FileSystem::ListFolder(const char16_t* path, FolderVisitor& visitor) {
  // Always a separator before the pattern: "X:" is listed as the drive's
  // root "X:\*.*", as the renames address it, not as its current folder.
  pattern_.assign(path);
  pattern_ += u"\\*.*";
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(AsWide(pattern_.c_str()), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A drive's root lists no "." and "..", so an empty one matches nothing.
    return error == ERROR_FILE_NOT_FOUND ? FsError::kNone : FsErrorFromWin32(error);
  }
  do {
    const DWORD attributes = found.dwFileAttributes;
    // A reparse point (symbolic link, junction, mount point) keeps its
    // directory bit; the engine renames it but never lists it.
    visitor.Visit(FolderItem{AsUtf16(found.cFileName), (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                             (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  return error == ERROR_NO_MORE_FILES ? FsError::kNone : FsErrorFromWin32(error);
}

FsError Win32FileSystem::Rename(const char16_t* from, const char16_t* to, size_t) {
  // Win32 drops dots and spaces at the end of a path, so such a new name
  // would be stored as another name than the one reported.
  const std::u16string_view new_path(to);
  if (!new_path.empty() && (new_path.back() == u'.' || new_path.back() == u' ')) {
    return FsError::kInvalidName;
  }
  return MoveFileW(AsWide(from), AsWide(to)) ? FsError::kNone : FsErrorFromWin32(GetLastError());
}

bool Win32FileSystem::Exists(const char16_t* path) {
  return GetFileAttributesW(AsWide(path)) != INVALID_FILE_ATTRIBUTES;
}

std::unique_ptr<FileSystem> Win32FileSystem::ForWorker(unsigned /*workers*/) {
  return std::make_unique<Win32FileSystem>();
}

}  // namespace hankaku
