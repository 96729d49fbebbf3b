#include "tests/win32_folder_swap.h"

#include <windows.h>

#include "platform/wide_text.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

// The Linux name of a Win32 path, from Wine; empty when there is none.
std::string LinuxName(const std::string& path) {
  using UnixName = char*(__cdecl*)(const wchar_t*);
  static const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return {};
  char* name = unix_name(AsWide(Utf16(path).c_str()));
  if (name == nullptr) return {};
  std::string linux_name(name);
  HeapFree(GetProcessHeap(), 0, name);
  return linux_name;
}

// A Linux system call of two path arguments through the i386 gate.
long LinuxCall(long number, const char* first, const char* second) {
  long result = -1;
#if defined(__i386__)
  asm volatile("int $0x80" : "=a"(result) : "0"(number), "b"(first), "c"(second) : "memory");
#else
  (void)number;
  (void)first;
  (void)second;
#endif
  return result;
}

// Runs `command` with cmd and waits for it; its exit status.
DWORD RunCmd(const std::string& command) {
  std::wstring line = L"cmd.exe /c " + std::wstring(AsWide(Utf16(command).c_str()));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    return ~DWORD{0};
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = ~DWORD{0};
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Whether cmd's "move" of `folder` to `away` left it at `away`.
bool AnotherProcessMoves(const std::string& folder, const std::string& away) {
  return RunCmd("move " + Quoted(folder) + " " + Quoted(away)) == 0 &&
         GetFileAttributesW(AsWide(Utf16(away).c_str())) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool SwapForLinuxLink(const std::string& folder, const std::string& away,
                      const std::string& target) {
  const std::string from = LinuxName(folder), to = LinuxName(away), link_to = LinuxName(target);
  if (from.empty() || to.empty() || link_to.empty()) return false;
  constexpr long kRename = 38, kSymlink = 83;
  return LinuxCall(kRename, from.c_str(), to.c_str()) == 0 &&
         LinuxCall(kSymlink, link_to.c_str(), from.c_str()) == 0;
}

bool SwapByAnotherProcess(const std::string& folder, const std::string& away,
                          const std::string& other) {
  // Wine's cmd may say 0 for a move that failed: the folder moved away is
  // looked for, so that nothing is moved into a folder still there.
  return AnotherProcessMoves(folder, away) &&
         RunCmd("move " + Quoted(other) + " " + Quoted(folder)) == 0 &&
         GetFileAttributesW(AsWide(Utf16(other).c_str())) == INVALID_FILE_ATTRIBUTES;
}

bool AnotherProcessCanMove(const std::string& folder, const std::string& away) {
  if (!AnotherProcessMoves(folder, away)) return false;
  MoveFileW(AsWide(Utf16(away).c_str()), AsWide(Utf16(folder).c_str()));
  return true;
}

}  // namespace hankaku
