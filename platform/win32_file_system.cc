#include "platform/win32_file_system.h"

#include <windows.h>

#include "platform/wide_text.h"
#include "platform/win32_errors.h"
#include "platform/win32_name_rules.h"
#include "platform/win32_wine.h"

namespace hankaku {
namespace {

// The longest path Win32 takes through "\\?\", terminator included.
constexpr size_t kLongPathCapacity = 32767;

bool EndsWith(std::u16string_view text, char16_t c) { return !text.empty() && text.back() == c; }

}  // namespace

void Win32FileSystem::ReachThrough(std::u16string shown, std::u16string extended) {
  shown_join_ = shown;
  extended_join_ = extended;
  shown_ = std::move(shown);
  extended_ = std::move(extended);
  // As the engine joins names to the folder: "C:" and "C:\" are followed by
  // a name directly.
  if (syntax().SeparatorAfter(shown_)) shown_join_ += u'\\';
  if (!EndsWith(extended_join_, u'\\')) extended_join_ += u'\\';
}

PathSyntax Win32FileSystem::syntax() const {
  if (extended_.empty()) {
    return PathSyntax{u'\\', MAX_PATH, /*separator_after_separator=*/true, /*name_limit=*/255};
  }
  // The engine's paths are shown text: an item's Win32 path is longer or
  // shorter by what the extended folder adds.
  // A folder whose Win32 path leaves no room has no capacity: the run
  // reports it too long.
  const size_t room = kLongPathCapacity + shown_join_.size();
  const size_t capacity = extended_join_.size() < room ? room - extended_join_.size() : 0;
  return PathSyntax{u'\\',
                    capacity,
                    /*separator_after_separator=*/false,
                    /*name_limit=*/255,
                    /*name_limit_in_utf8=*/false,
                    /*name_follows_drive_colon=*/true};
}

const wchar_t* Win32FileSystem::Win32Path(const char16_t* path, std::u16string& buffer) const {
  const std::u16string_view text(path);
  if (extended_.empty()) return AsWide(path);
  if (text == shown_) return AsWide(extended_.c_str());
  if (!text.starts_with(shown_join_)) return AsWide(path);  // not beneath the folder
  buffer.assign(extended_join_);
  buffer.append(text.substr(shown_join_.size()));
  return AsWide(buffer.c_str());
}

FsError Win32FileSystem::ListFolder(const char16_t* path, FolderVisitor& visitor) {
  const wchar_t* folder = Win32Path(path, from_);
  pattern_.assign(AsUtf16(folder));
  // The dialog always puts a separator before its pattern: "X:" is listed as
  // the drive's root "X:\*.*", as its renames address it.
  pattern_ += extended_.empty() ? u"\\*.*" : EndsWith(pattern_, u'\\') ? u"*" : u"\\*";
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(AsWide(pattern_.c_str()), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A drive's root lists no "." and "..", so an empty one matches
    // nothing; a folder that is not there is not empty.
    if (error == ERROR_FILE_NOT_FOUND) {
      const DWORD attributes = GetFileAttributesW(folder);
      const bool is_folder =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      return is_folder ? FsError::kNone : FsError::kNotFound;
    }
    return FsErrorFromWin32(error);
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

FsError Win32FileSystem::CheckRename(const char16_t* from, const char16_t* to, size_t name_pos) {
  if (const FsError refusal = Win32NameRefusal(to + name_pos); refusal != FsError::kNone) {
    return refusal;
  }
  return WineRenameRefusal(Win32Path(from, from_), from + name_pos);
}

FsError Win32FileSystem::Rename(const char16_t* from, const char16_t* to, size_t name_pos) {
  if (const FsError refusal = CheckRename(from, to, name_pos); refusal != FsError::kNone) {
    return refusal;
  }
  return MoveFileW(Win32Path(from, from_), Win32Path(to, to_)) ? FsError::kNone
                                                               : FsErrorFromWin32(GetLastError());
}

bool Win32FileSystem::Exists(const char16_t* path) {
  return GetFileAttributesW(Win32Path(path, from_)) != INVALID_FILE_ATTRIBUTES;
}

void Win32FileSystem::FoldCase(std::u16string& path) const {
  // The invariant locale's upper case maps each unit on its own, as NTFS
  // compares names through its table of upper-case units.
  if (path.empty()) return;
  LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, AsWide(path.c_str()),
               static_cast<int>(path.size()), reinterpret_cast<wchar_t*>(path.data()),
               static_cast<int>(path.size()));
}

std::unique_ptr<FileSystem> Win32FileSystem::ForWorker(unsigned /*workers*/) {
  auto worker = std::make_unique<Win32FileSystem>();
  if (!extended_.empty()) worker->ReachThrough(shown_, extended_);
  return worker;
}

}  // namespace hankaku
