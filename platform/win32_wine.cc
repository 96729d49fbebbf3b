#include "platform/win32_wine.h"

#include <windows.h>

#include <cstring>
#include <optional>

namespace hankaku {

// The Linux item behind `path`, looked at without following a link. Wine
// marks only links to folders as reparse points and shows a link to a file
// as the file itself, so this asks Linux, the one place that knows: Wine
// gives the Linux name, and the process, a Linux process, calls lstat64
// through the i386 system-call gate. Empty when Linux cannot be asked.
std::optional<LinuxItem> LinuxItemAt(const wchar_t* path) {
#if defined(__i386__)
  using UnixName = char*(__cdecl*)(const wchar_t*);
  static const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return std::nullopt;
  char* name = unix_name(path);
  if (name == nullptr) return std::nullopt;
  // struct stat64 of the i386 Linux ABI: 96 bytes, st_mode at offset 16,
  // the 64-bit st_ino at 88.
  alignas(8) unsigned char status[96] = {};
  long result;
  constexpr long kLstat64 = 196;
  asm volatile("int $0x80" : "=a"(result) : "0"(kLstat64), "b"(name), "c"(status) : "memory");
  HeapFree(GetProcessHeap(), 0, name);
  // Nothing there is an answer; any other failure (a path past Linux's
  // limit, say) is none.
  constexpr long kNoEntry = -2, kNotADirectory = -20;
  if (result == kNoEntry || result == kNotADirectory) return LinuxItem{false, false, 0};
  if (result != 0) return std::nullopt;
  unsigned mode;
  uint64_t inode;
  memcpy(&mode, status + 16, sizeof mode);
  memcpy(&inode, status + 88, sizeof inode);
  constexpr unsigned kTypeMask = 0170000, kLink = 0120000;
  return LinuxItem{true, (mode & kTypeMask) == kLink, inode};
#else
  (void)path;
  return std::nullopt;
#endif
}

bool LinuxShowsItem(const wchar_t* path, uint64_t id) {
  const std::optional<LinuxItem> item = LinuxItemAt(path);
  return !item || (item->found && !item->is_link && item->inode == id);
}

LinuxFileData::LinuxFileData(void* file) {
#if defined(__i386__)
  // Wine's own export, which gives the Linux descriptor of a handle: a
  // copy, which this object closes.
  using HandleToFd = LONG(__cdecl*)(HANDLE, unsigned, int*, unsigned*);
  static const auto handle_to_fd = reinterpret_cast<HandleToFd>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_server_handle_to_fd")));
  int fd = -1;
  if (handle_to_fd != nullptr && handle_to_fd(file, FILE_READ_DATA, &fd, nullptr) == 0) fd_ = fd;
#else
  (void)file;
#endif
}

LinuxFileData::~LinuxFileData() {
#if defined(__i386__)
  if (fd_ < 0) return;
  long result;
  constexpr long kClose = 6;
  asm volatile("int $0x80" : "=a"(result) : "0"(kClose), "b"(fd_) : "memory");
#endif
}

std::optional<uint64_t> LinuxFileData::NextData(uint64_t at, uint64_t end) const {
#if defined(__i386__)
  if (fd_ < 0) return std::nullopt;
  // _llseek(fd, high, low, &result, SEEK_DATA). It moves the descriptor's
  // place, which Wine's handle shares: the caller sets the place anew.
  uint64_t found = 0;
  long result;
  constexpr long kLlseek = 140, kSeekData = 3, kNoData = -6;  // ENXIO
  asm volatile("int $0x80"
               : "=a"(result)
               : "0"(kLlseek), "b"(fd_), "c"(static_cast<unsigned long>(at >> 32)),
                 "d"(static_cast<unsigned long>(at)), "S"(&found), "D"(kSeekData)
               : "memory");
  if (result == kNoData) return end;
  if (result != 0) return std::nullopt;
  return found;
#else
  (void)at;
  (void)end;
  return std::nullopt;
#endif
}

bool RunningUnderWine() {
  static const bool under_wine = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return under_wine;
}

bool FitsLinuxName(std::u16string_view name) {
  constexpr size_t kLinuxNameBytes = 255;
  size_t bytes = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i];
    const bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 1 < name.size() &&
                      name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000;
    // A lone surrogate reaches Linux as U+FFFD, three bytes.
    bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : pair ? 4 : 3;
    if (pair) ++i;
  }
  return bytes <= kLinuxNameBytes;
}

FsError WineRenameRefusal(const wchar_t* path, std::u16string_view name,
                          std::u16string_view new_name) {
  if (!RunningUnderWine()) return FsError::kNone;
  if (name.find(u'\uFFFD') != std::u16string_view::npos) return FsError::kUndecodableName;
  if (!FitsLinuxName(new_name)) return FsError::kNameTooLongForHost;
  // Linux's answer covers links to files and folders alike; Wine's reparse
  // points only when Linux cannot be asked.
  std::optional<bool> link;
  if (const std::optional<LinuxItem> item = LinuxItemAt(path); item && item->found) {
    link = item->is_link;
  } else {
    const DWORD attributes = GetFileAttributesW(path);
    link =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
  return *link ? FsError::kUnsafeLink : FsError::kNone;
}

}  // namespace hankaku
