#include "platform/win32_nt_files.h"

#include <winternl.h>

#include <string>

namespace hankaku {
namespace {

// Not all of these are declared by every set of Windows headers.
using NtCreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                          PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG, ULONG,
                                          ULONG, PVOID, ULONG);
using NtSetInformationFileCall = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG,
                                                  FILE_INFORMATION_CLASS);
using RtlNtStatusToDosErrorCall = ULONG(NTAPI*)(NTSTATUS);

constexpr auto kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);

struct Ntdll {
  NtCreateFileCall create_file;
  NtSetInformationFileCall set_information_file;
  RtlNtStatusToDosErrorCall status_to_error;
};

template <class Call>
Call Lookup(HMODULE ntdll, const char* name) {
  return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
}

// Every Windows since NT exports all of them.
const Ntdll& Calls() {
  static const Ntdll calls = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return Ntdll{Lookup<NtCreateFileCall>(ntdll, "NtCreateFile"),
                 Lookup<NtSetInformationFileCall>(ntdll, "NtSetInformationFile"),
                 Lookup<RtlNtStatusToDosErrorCall>(ntdll, "RtlNtStatusToDosError")};
  }();
  return calls;
}

DWORD ErrorOf(NTSTATUS status) {
  return status == 0 ? ERROR_SUCCESS : static_cast<DWORD>(Calls().status_to_error(status));
}

// `name` as an NT string; it is not copied, and a name is far shorter than
// the 32,767 units a string can hold.
UNICODE_STRING NtString(std::u16string_view name) {
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(reinterpret_cast<const wchar_t*>(name.data()));
  text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  return text;
}

// `name` in `folder`, compared without case as Win32 compares names.
OBJECT_ATTRIBUTES InFolder(HANDLE folder, UNICODE_STRING& name) {
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, folder, nullptr);
  return attributes;
}

}  // namespace

DWORD OpenInFolder(HANDLE folder, std::u16string_view name, ACCESS_MASK access, ULONG share,
                   ULONG options, HANDLE& item) {
  UNICODE_STRING text = NtString(name);
  OBJECT_ATTRIBUTES attributes = InFolder(folder, text);
  IO_STATUS_BLOCK io;
  item = INVALID_HANDLE_VALUE;
  HANDLE opened = nullptr;
  const NTSTATUS status = Calls().create_file(
      &opened, access | SYNCHRONIZE, &attributes, &io, nullptr, 0, share, FILE_OPEN,
      options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status == 0) item = opened;
  return ErrorOf(status);
}

DWORD RenameInFolder(HANDLE folder, std::u16string_view name, std::u16string_view new_name) {
  HANDLE item;
  // Shared with every other open, as MoveFileW opens it: only a process
  // that refused to share deletion keeps the item from being renamed.
  if (const DWORD error = OpenInFolder(
          folder, name, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, item);
      error != ERROR_SUCCESS) {
    return error;
  }
  const size_t name_bytes = new_name.size() * sizeof(wchar_t);
  // Wine wants room for the whole structure besides the name.
  std::string buffer(sizeof(FILE_RENAME_INFORMATION) + name_bytes, '\0');
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  // The new name is one name in the same open folder, not a path.
  rename->RootDirectory = folder;
  rename->FileNameLength = static_cast<ULONG>(name_bytes);
  memcpy(rename->FileName, new_name.data(), name_bytes);
  IO_STATUS_BLOCK io;
  const NTSTATUS status = Calls().set_information_file(
      item, &io, rename, static_cast<ULONG>(buffer.size()), kFileRenameInformation);
  CloseHandle(item);
  return ErrorOf(status);
}

DWORD ExistsInFolder(HANDLE folder, std::u16string_view name) {
  // Opened rather than asked with NtQueryAttributesFile, which Wine answers
  // as if no folder were given. An item another process holds without
  // sharing, or that the user may not look at, exists all the same.
  HANDLE item;
  const DWORD error = OpenInFolder(folder, name, FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, item);
  if (error == ERROR_SUCCESS) CloseHandle(item);
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ? ERROR_SUCCESS : error;
}

}  // namespace hankaku
