#include <windows.h>

#include "cli/cli_options.h"
#include "cli/localized.h"
#include "cli/platform_journal_host.h"
#include "platform/folder_journal_store.h"
#include "platform/wide_text.h"
#include "platform/win32_errors.h"
#include "platform/win32_folder_path.h"

namespace hankaku {
namespace {

// Whether `folder` is a folder, and not a link to one.
FsError ExistingFolder(const std::u16string& folder) {
  const DWORD attributes = GetFileAttributesW(AsWide(folder.c_str()));
  if (attributes == INVALID_FILE_ATTRIBUTES) return FsErrorFromWin32(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FsError::kNotUsersOwn;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FsError::kNone : FsError::kNotAFolder;
}

// The lock of one folder: a file no other process may open while it is
// held, gone when its handle is closed, however the process ends.
class Win32FolderLock final : public FolderLock {
 public:
  explicit Win32FolderLock(HANDLE handle) : handle_(handle) {}
  ~Win32FolderLock() override { CloseHandle(handle_); }
  Win32FolderLock(const Win32FolderLock&) = delete;
  Win32FolderLock& operator=(const Win32FolderLock&) = delete;

 private:
  const HANDLE handle_;
};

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
  return ExistingFolder(folder);
}

}  // namespace

std::u16string PlatformJournalHost::NoStateFolder() const {
  return Localized("set LOCALAPPDATA to a folder: it is unset, or longer than a path may be");
}

std::unique_ptr<JournalStore> PlatformJournalHost::OpenStateFolder(bool create,
                                                                   std::u16string& where,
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
  // The folder lies in the user's own profile, which other users may not
  // change, so its owner is not asked.
  error = create ? MakeFolders(where) : ExistingFolder(where);
  if (error != FsError::kNone) return nullptr;
  return std::make_unique<FolderJournalStore>(where);
}

FsError PlatformJournalHost::Resolve(const std::u16string& folder, std::u16string& absolute) {
  // The folder is looked at through its extended form, as the run reaches
  // it, so that a path of any length up to 32,767 units is kept.
  Win32Folder resolved;
  if (!ResolveWin32Folder(folder, resolved)) return FsError::kInvalidName;
  if (const FsError error = CheckWin32Folder(resolved); error != FsError::kNone) return error;
  if (!FullWin32Path(folder, absolute)) return FsErrorFromWin32(GetLastError());
  // Wine gives a drive's current folder ("C:") with a trailing separator;
  // without it, the folder is written one way whichever way it was typed.
  absolute = TrimTrailingSeparators(std::move(absolute), u'\\');
  return FsError::kNone;
}

PlatformJournalHost::Identity PlatformJournalHost::IdentityOf(std::u16string_view absolute) {
  Identity identity;
  Win32Folder resolved;
  if (!ResolveWin32Folder(absolute, resolved)) return identity;
  const HANDLE folder = CreateFileW(AsWide(resolved.extended.c_str()), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return identity;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(folder, &info)) {
    identity.known = true;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  }
  std::u16string final_path(MAX_PATH, u'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(folder, reinterpret_cast<wchar_t*>(final_path.data()),
                                  static_cast<DWORD>(final_path.size()), 0);
    // Too small a buffer gives the size needed, terminator included.
    const bool fits = length < final_path.size();
    final_path.resize(length);
    if (fits) break;
  }
  identity.final_path = std::move(final_path);
  identity.known = identity.known || !identity.final_path.empty();
  CloseHandle(folder);
  return identity;
}

bool PlatformJournalHost::SameFolder(std::u16string_view stored, std::u16string_view folder) {
  if (stored == folder) return true;
  if (folder != folder_) {
    folder_.assign(folder);
    folder_identity_ = IdentityOf(folder);
  }
  const Identity& own = folder_identity_;
  const Identity other = IdentityOf(stored);
  if (!own.known || !other.known) return false;
  // A file system without file IDs gives 0 for every one.
  if (own.index != 0 && own.volume == other.volume && own.index == other.index) return true;
  return !own.final_path.empty() &&
         CompareStringOrdinal(AsWide(own.final_path.data()),
                              static_cast<int>(own.final_path.size()),
                              AsWide(other.final_path.data()),
                              static_cast<int>(other.final_path.size()), TRUE) == CSTR_EQUAL;
}

FsError PlatformJournalHost::LockFolder(const std::u16string& state, const std::u16string& folder,
                                        bool wait, const std::atomic<bool>* stop,
                                        std::unique_ptr<FolderLock>& lock) {
  // Named by the folder's volume and file number, which every spelling of
  // it shares; reached by its extended form, at any length.
  Win32Folder resolved;
  if (!ResolveWin32Folder(folder, resolved)) return FsError::kInvalidName;
  const HANDLE opened = CreateFileW(AsWide(resolved.extended.c_str()), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return FsErrorFromWin32(GetLastError());
  BY_HANDLE_FILE_INFORMATION identity;
  const bool known = GetFileInformationByHandle(opened, &identity);
  const DWORD identity_error = GetLastError();
  CloseHandle(opened);
  if (!known) return FsErrorFromWin32(identity_error);
  wchar_t name[64];
  wsprintfW(name, L"\\folder-%08lx-%08lx%08lx.lock", identity.dwVolumeSerialNumber,
            identity.nFileIndexHigh, identity.nFileIndexLow);
  const std::u16string path = state + AsUtf16(name);
  for (;;) {
    // Shared with no one, and removed when closed: the next run finds the
    // name free, or the file held.
    const HANDLE handle =
        CreateFileW(AsWide(path.c_str()), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      lock = std::make_unique<Win32FolderLock>(handle);
      return FsError::kNone;
    }
    const DWORD error = GetLastError();
    // A file being deleted refuses to be opened until its last handle goes.
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) {
      return FsErrorFromWin32(error);
    }
    if (!wait || (stop != nullptr && stop->load())) return FsError::kBusy;
    Sleep(50);
  }
}

}  // namespace hankaku
