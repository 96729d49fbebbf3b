/*
 * Keeps journals as files of one folder, with each call building its path from folder_ and a name.
 * Create hands out a writer that owns its handle until it is destroyed, while Read opens, checks,
 * streams and closes a handle of its own within one call, passing blocks to a callback that can
 * stop it early. Win32 failures come back as FsError values.
 */
#include <windows.h>

#include <optional>

#include "platform/folder_journal_store.h"
#include "platform/wide_text.h"
#include "platform/win32_errors.h"
#include "platform/win32_wine.h"

namespace hankaku {
namespace {

FsError LastError() { return FsErrorFromWin32(GetLastError()); }

class Win32JournalFile final : public JournalFile {
 public:
  explicit Win32JournalFile(HANDLE file) : file_(file) {}
  ~Win32JournalFile() override { CloseHandle(file_); }
  Win32JournalFile(const Win32JournalFile&) = delete;
  Win32JournalFile& operator=(const Win32JournalFile&) = delete;

  // WriteFile may take less than it was given, so the rest goes round again: 100 bytes with 60
  // written leaves 40. A failure midway leaves the earlier part in the file.
  FsError Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        return LastError();
      }
      // Success with nothing written would otherwise repeat forever.
      if (written == 0) return FsError::kNoSpace;
      bytes.remove_prefix(written);
    }
    return FsError::kNone;
  }

 private:
  const HANDLE file_;
};

std::u16string PathOf(std::u16string_view folder, std::string_view name) {
  std::u16string path(folder);
  // A drive's root already ends in its separator: "C:\" and "a" give "C:\a".
  if (!path.ends_with(u'\\')) path += u'\\';
  path.append(name.begin(), name.end());  // ASCII
  return path;
}

}  // namespace

FsError FolderJournalStore::List(std::vector<std::string>& names) {
  const std::u16string pattern = PathOf(folder_, "*");
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(AsWide(pattern.c_str()), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // A folder with no match is an empty list, not a failure.
    return GetLastError() == ERROR_FILE_NOT_FOUND ? FsError::kNone : LastError();
  }
  do {
    // Only ASCII names are journals; others are kept as they are, unread.
    std::string name;
    for (const wchar_t* unit = found.cFileName; *unit != 0; ++unit) {
      name += *unit < 0x80 ? static_cast<char>(*unit) : '?';
    }
    // Nothing is filtered: subfolders, "." and ".." are listed too, so the caller must pick out
    // its journals.
    names.push_back(std::move(name));
  } while (FindNextFileW(search, &found));
  // Taken before FindClose, which may replace the last error.
  const DWORD error = GetLastError();
  FindClose(search);
  return error == ERROR_NO_MORE_FILES ? FsError::kNone : FsErrorFromWin32(error);
}

FsError FolderJournalStore::Create(const std::string& name, std::unique_ptr<JournalFile>& file) {
  // CREATE_NEW fails where the name exists, so no earlier journal is appended to. While the handle
  // is open, others may read the file but not write, rename or delete it.
  const HANDLE handle =
      CreateFileW(AsWide(PathOf(folder_, name).c_str()), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file = std::make_unique<Win32JournalFile>(handle);
  return FsError::kNone;
}

FsError FolderJournalStore::Read(const std::string& name,
                                 const std::function<bool(std::string_view)>& take) {
  // A link is not followed: it is no journal of this folder's. Neither
  // Windows nor Wine waits for a writer when a FIFO is opened.
  const std::u16string path = PathOf(folder_, name);
  // Sharing writes lets a journal that is still being appended to be read. Backup semantics let a
  // folder open too, so that it is refused below as kNotRegularFile.
  const HANDLE handle = CreateFileW(
      AsWide(path.c_str()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  FsError error = FsError::kNone;
  BY_HANDLE_FILE_INFORMATION information;
  LARGE_INTEGER size{};
  // A FIFO is a pipe to GetFileType, and has no file information under Wine.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    error = FsError::kNotRegularFile;
  } else if (!GetFileInformationByHandle(handle, &information) || !GetFileSizeEx(handle, &size)) {
    error = LastError();
  } else if ((information.dwFileAttributes &
              (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
             !LinuxShowsItem(AsWide(path.c_str()), (uint64_t{information.nFileIndexHigh} << 32) |
                                                       information.nFileIndexLow)) {
    error = FsError::kNotRegularFile;
  }
  const LinuxFileData linux_file(handle);
  const uint64_t end = static_cast<uint64_t>(size.QuadPart);
  char buffer[64 * 1024];
  // `at` mirrors the handle's file pointer, so a skip has to move both. A check that failed above
  // leaves `error` set and nothing is read.
  for (uint64_t at = 0; error == FsError::kNone;) {
    // A sparse file's holes read as zero bytes without reading them: the
    // reader needs only one to know that room was never written.
    if (const std::optional<uint64_t> data = linux_file.NextData(at, end); data && *data > at) {
      // With `at` at 65536 and data next at 131072, the callback gets one byte for the whole hole
      // and reading resumes at 131072. What it receives therefore does not add up to file offsets.
      if (!take(std::string_view("", 1)) || *data >= end) break;
      at = *data;
      LARGE_INTEGER place;
      place.QuadPart = static_cast<LONGLONG>(at);
      if (!SetFilePointerEx(handle, place, nullptr, FILE_BEGIN)) {
        error = LastError();
        break;
      }
    }
    DWORD got = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
      error = LastError();
      break;
    }
    // The end of the file and a callback that wants no more both end the loop with kNone.
    if (got == 0 || !take(std::string_view(buffer, got))) break;
    at += got;
  }
  CloseHandle(handle);
  return error;
}

FsError FolderJournalStore::Rename(const std::string& from, const std::string& to) {
  // MoveFileW fails when the new name exists, so no journal is replaced.
  return MoveFileW(AsWide(PathOf(folder_, from).c_str()), AsWide(PathOf(folder_, to).c_str()))
             ? FsError::kNone
             : LastError();
}

FsError FolderJournalStore::Remove(const std::string& name) {
  return DeleteFileW(AsWide(PathOf(folder_, name).c_str())) ? FsError::kNone : LastError();
}

}  // namespace hankaku
