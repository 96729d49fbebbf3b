#include "platform/win32_wine.h"

#include <windows.h>

namespace hankaku {

bool RunningUnderWine() {
  static const bool under_wine = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return under_wine;
}

FsError WineRenameRefusal(const wchar_t* path, std::u16string_view name) {
  if (!RunningUnderWine()) return FsError::kNone;
  if (name.find(u'\uFFFD') != std::u16string_view::npos) return FsError::kUndecodableName;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return FsError::kUnsafeLink;
  }
  return FsError::kNone;
}

}  // namespace hankaku
