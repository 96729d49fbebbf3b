#include "platform/win32_wine.h"

#include <windows.h>

#include <cstring>
#include <optional>

namespace hankaku {
namespace {

// Whether the Linux item behind `path` is a symbolic link. Wine marks only
// links to folders as reparse points and shows a link to a file as the file
// itself, so this asks Linux, the one place that knows: Wine gives the Linux
// name, and the process, a Linux process, calls lstat64 through the i386
// system-call gate. Empty when either step fails.
std::optional<bool> IsLinuxLink(const wchar_t* path) {
#if defined(__i386__)
  using UnixName = char*(__cdecl*)(const wchar_t*);
  static const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return std::nullopt;
  char* name = unix_name(path);
  if (name == nullptr) return std::nullopt;
  // struct stat64 of the i386 Linux ABI: 96 bytes, st_mode at offset 16.
  alignas(8) unsigned char status[96] = {};
  long result;
  constexpr long kLstat64 = 196;
  asm volatile("int $0x80" : "=a"(result) : "0"(kLstat64), "b"(name), "c"(status) : "memory");
  HeapFree(GetProcessHeap(), 0, name);
  unsigned mode;
  memcpy(&mode, status + 16, sizeof mode);
  constexpr unsigned kTypeMask = 0170000, kLink = 0120000;
  if (result != 0) return std::nullopt;
  return (mode & kTypeMask) == kLink;
#else
  (void)path;
  return std::nullopt;
#endif
}

}  // namespace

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
  // Linux's answer covers links to files and folders alike; Wine's reparse
  // points only when Linux cannot be asked.
  std::optional<bool> link = IsLinuxLink(path);
  if (!link) {
    const DWORD attributes = GetFileAttributesW(path);
    link =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
  return *link ? FsError::kUnsafeLink : FsError::kNone;
}

}  // namespace hankaku
