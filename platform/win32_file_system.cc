#include "platform/win32_file_system.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/wide_text.h"
#include "platform/win32_errors.h"
#include "platform/win32_name_rules.h"
#include "platform/win32_nt_files.h"
#include "platform/win32_wine.h"

namespace hankaku {
namespace {

// The longest path Win32 takes through "\\?\", terminator included.
constexpr size_t kLongPathCapacity = 32767;
// Folders kept open from their listing to their renames at most; beyond
// them a folder is reached again from the chosen one, name by name.
constexpr size_t kKeptFolders = 1 << 16;

constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
// A folder listed or kept is not shared for deletion: no other process may
// rename or replace it while the run works in it.
constexpr ULONG kHeldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// A folder merely passed through on the way down is, since the run's own
// threads rename folders that another's chain may pass through.
constexpr ULONG kPassedShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool EndsWith(std::u16string_view text, char16_t c) { return !text.empty() && text.back() == c; }

// Whether `folder` is `root`, whose names follow `join`, or lies beneath it.
bool IsWithin(std::u16string_view folder, std::u16string_view root, std::u16string_view join) {
  return folder == root || folder.starts_with(join);
}

uint64_t FileIndexOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}

bool IsWithinFolder(std::u16string_view path, std::u16string_view folder) {
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == u'\\';
}

// Opens the folder `name` of the open folder `parent` and makes sure it is
// a folder of its own there, and the one listed when `listed_id` is given.
// Windows opens a link or junction itself, which shows as a reparse point;
// under Wine, Linux is asked. `path` is the folder's Win32 path.
FsError OpenFolderIn(HANDLE parent, std::u16string_view name, const uint64_t* listed_id,
                     ULONG share, const std::u16string& path, HANDLE& folder) {
  if (const DWORD error =
          OpenInFolder(parent, name, kFolderAccess, share, FILE_DIRECTORY_FILE, folder);
      error != ERROR_SUCCESS) {
    return FsErrorFromWin32(error);
  }
  FILE_ATTRIBUTE_TAG_INFO tag;
  BY_HANDLE_FILE_INFORMATION info;
  FsError refusal = FsError::kNone;
  if (!GetFileInformationByHandleEx(folder, FileAttributeTagInfo, &tag, sizeof tag) ||
      !GetFileInformationByHandle(folder, &info)) {
    refusal = FsErrorFromWin32(GetLastError());
  } else if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    refusal = FsError::kChangedSinceListed;
  } else if (const uint64_t id = FileIndexOf(info);
             listed_id != nullptr && *listed_id != 0 && id != *listed_id) {
    // A file system without file IDs gives 0 for every one.
    refusal = FsError::kChangedSinceListed;
  } else if (RunningUnderWine() && !LinuxShowsItem(AsWide(path.c_str()), id)) {
    refusal = FsError::kChangedSinceListed;
  }
  if (refusal != FsError::kNone) {
    CloseHandle(folder);
    folder = INVALID_HANDLE_VALUE;
  }
  return refusal;
}

// Opens the chosen folder by its Win32 path, following a link there: the
// user named it.
FsError OpenChosenFolder(const wchar_t* path, HANDLE& folder) {
  folder = CreateFileW(path, kFolderAccess | SYNCHRONIZE, kHeldShare, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return FsErrorFromWin32(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  FsError error = FsError::kNone;
  if (!GetFileInformationByHandle(folder, &info)) {
    error = FsErrorFromWin32(GetLastError());
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = FsError::kNotAFolder;
  }
  if (error != FsError::kNone) {
    CloseHandle(folder);
    folder = INVALID_HANDLE_VALUE;
  }
  return error;
}

}  // namespace

struct Win32FileSystem::Shared {
  ~Shared() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    for (const HANDLE earlier : retired) CloseHandle(earlier);
  }

  std::mutex mutex;
  // The chosen folder's engine text, the text its names follow, and its
  // handle; for the dialog, the folders chosen before it, still open for
  // the chains that began there.
  std::u16string root;
  std::u16string join;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::vector<HANDLE> retired;
  Win32KeptFolders kept{kKeptFolders};
};

Win32FileSystem::Win32FileSystem() : shared_(std::make_shared<Shared>()) {}

Win32FileSystem::Win32FileSystem(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

Win32FileSystem::~Win32FileSystem() { CloseChain(); }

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

std::u16string Win32FileSystem::Win32PathOf(std::u16string_view path) const {
  // Only Wine's checks ask Linux about the path.
  if (!RunningUnderWine()) return {};
  const std::u16string text(path);
  std::u16string buffer;
  return AsUtf16(Win32Path(text.c_str(), buffer));
}

FsError Win32FileSystem::Root(std::u16string_view folder, HANDLE& handle, std::u16string& text,
                              std::u16string& join) {
  Shared& shared = *shared_;
  const std::lock_guard lock(shared.mutex);
  if (!extended_.empty()) {
    if (shared.handle == INVALID_HANDLE_VALUE) {
      if (const FsError error = OpenChosenFolder(AsWide(extended_.c_str()), shared.handle);
          error != FsError::kNone) {
        return error;
      }
      shared.root = shown_;
      shared.join = shown_join_;
    }
  } else if (shared.handle == INVALID_HANDLE_VALUE || !IsWithin(folder, shared.root, shared.join)) {
    // The dialog addresses "X:" as the drive's root "X:\", as it joins
    // names to it.
    std::u16string path(folder);
    if (EndsWith(path, u':')) path += u'\\';
    HANDLE opened;
    if (const FsError error = OpenChosenFolder(AsWide(path.c_str()), opened);
        error != FsError::kNone) {
      return error;
    }
    if (shared.handle != INVALID_HANDLE_VALUE) shared.retired.push_back(shared.handle);
    shared.handle = opened;
    shared.root.assign(folder);
    shared.join = shared.root + u'\\';
  }
  handle = shared.handle;
  text = shared.root;
  join = shared.join;
  return FsError::kNone;
}

const Win32KeptFolder* Win32FileSystem::KeptFolderOf(FolderRef in,
                                                     std::u16string_view folder) const {
  if (in.kept == kNotKept || folder != in.path) return nullptr;
  return shared_->kept.Folder(in.kept);
}

FsError Win32FileSystem::Reach(FolderRef in, std::u16string_view folder, HANDLE& handle) {
  if (const Win32KeptFolder* kept = KeptFolderOf(in, folder); kept != nullptr) {
    handle = kept->handle;
    return FsError::kNone;
  }
  HANDLE root;
  if (const FsError error = Root(folder, root, root_text_, root_join_); error != FsError::kNone) {
    return error;
  }
  if (!IsWithin(folder, root_text_, root_join_)) return FsError::kNotFound;
  if (folder == root_text_) {
    handle = root;
    return FsError::kNone;
  }
  if (chain_root_ != root) CloseChain();
  chain_root_ = root;
  while (!chain_.empty() && folder != chain_.back().path &&
         !IsWithinFolder(folder, chain_.back().path)) {
    CloseHandle(chain_.back().handle);
    chain_.pop_back();
  }
  while (chain_.empty() || chain_.back().path.size() != folder.size()) {
    const size_t start = chain_.empty() ? root_join_.size() : chain_.back().path.size() + 1;
    const size_t end = std::min(folder.find(u'\\', start), folder.size());
    HANDLE next;
    if (const FsError error = OpenFolderIn(chain_.empty() ? root : chain_.back().handle,
                                           folder.substr(start, end - start), nullptr, kPassedShare,
                                           Win32PathOf(folder.substr(0, end)), next);
        error != FsError::kNone) {
      return error;
    }
    chain_.push_back(ChainFolder{std::u16string(folder.substr(0, end)), next});
  }
  handle = chain_.back().handle;
  return FsError::kNone;
}

void Win32FileSystem::CloseChain() {
  for (const ChainFolder& folder : chain_) CloseHandle(folder.handle);
  chain_.clear();
}

std::u16string_view Win32FileSystem::FolderOf(const char16_t* path, size_t name_pos) {
  const std::u16string_view before(path, name_pos);
  // Known from here on, for the dialog whose folder is chosen by its first
  // call; the engine puts a separator before every name of its folders.
  HANDLE root;
  Root(before.substr(0, name_pos == 0 ? 0 : name_pos - 1), root, root_text_, root_join_);
  // The chosen folder's names follow its join text, which may hold no
  // separator of its own ("C:name"); any other folder's follow a '\'.
  if (before == root_join_) return root_text_;
  return before.substr(0, name_pos == 0 ? 0 : name_pos - 1);
}

ListedFolder Win32FileSystem::ListFolder(const char16_t* path, FolderRef in,
                                         FolderVisitor& visitor) {
  const std::u16string_view folder(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  FsError error = FsError::kNone;
  const size_t separator = folder.rfind(u'\\');
  const Win32KeptFolder* parent = separator == std::u16string_view::npos
                                      ? nullptr
                                      : KeptFolderOf(in, folder.substr(0, separator));
  if (parent != nullptr) {
    // A folder of the kept folder `in`, opened by its name there: it must
    // be the folder its listing gave.
    const std::u16string name(folder.substr(separator + 1));
    const auto listed = parent->folder_ids.find(name);
    error = OpenFolderIn(parent->handle, name,
                         listed == parent->folder_ids.end() ? nullptr : &listed->second, kHeldShare,
                         Win32PathOf(folder), handle);
  } else {
    HANDLE reached;
    error = Reach({}, folder, reached);
    if (error == FsError::kNone) {
      // A handle of its own, to list from the start and to keep.
      handle =
          ReOpenFile(reached, kFolderAccess | SYNCHRONIZE, kHeldShare, FILE_FLAG_BACKUP_SEMANTICS);
      if (handle == INVALID_HANDLE_VALUE) error = FsErrorFromWin32(GetLastError());
    }
  }
  if (error != FsError::kNone) return {error};

  ListedFolderIds ids;
  listing_.resize(64 * 1024);
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;;
       kind = FileIdBothDirectoryInfo) {
    if (!GetFileInformationByHandleEx(handle, kind, listing_.data(),
                                      static_cast<DWORD>(listing_.size()))) {
      const DWORD last = GetLastError();
      if (last == ERROR_NO_MORE_FILES) break;
      CloseHandle(handle);
      return {FsErrorFromWin32(last)};
    }
    for (size_t at = 0;;) {
      const auto* item = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(listing_.data() + at);
      const std::u16string_view name(AsUtf16(item->FileName), item->FileNameLength / 2);
      const DWORD attributes = item->FileAttributes;
      // A reparse point (symbolic link, junction, mount point) keeps its
      // directory bit; the engine renames it but never lists it.
      const bool is_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool is_link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      // Left out as FindFirstFileW leaves them out of a drive's root, where
      // Wine lists them too; the engine skips them anyway.
      const bool is_dot = name == u"." || name == u"..";
      if (is_folder && !is_link && !is_dot) {
        ids.emplace(name, static_cast<uint64_t>(item->FileId.QuadPart));
      }
      if (!is_dot) visitor.Visit(FolderItem{name, is_folder, is_link});
      if (item->NextEntryOffset == 0) break;
      at += item->NextEntryOffset;
    }
  }
  // Closed now where it is not kept: held, it would keep others, such as the
  // thread that renames the folder, from it.
  if (!visitor.KeepFolder()) {
    CloseHandle(handle);
    return {FsError::kNone};
  }
  return {FsError::kNone, shared_->kept.Adopt(Win32KeptFolder{handle, std::move(ids)})};
}

void Win32FileSystem::ReleaseFolder(KeptFolder kept) { shared_->kept.Release(kept); }

FsError Win32FileSystem::CheckRename(FolderRef /*in*/, const char16_t* from, const char16_t* to,
                                     size_t name_pos) {
  if (const FsError refusal = Win32NameRefusal(to + name_pos); refusal != FsError::kNone) {
    return refusal;
  }
  return WineRenameRefusal(Win32Path(from, from_), from + name_pos, to + name_pos);
}

FsError Win32FileSystem::Rename(FolderRef in, const char16_t* from, const char16_t* to,
                                size_t name_pos) {
  if (const FsError refusal = CheckRename(in, from, to, name_pos); refusal != FsError::kNone) {
    return refusal;
  }
  const std::u16string_view folder_text = FolderOf(from, name_pos);
  HANDLE folder;
  if (const FsError error = Reach(in, folder_text, folder); error != FsError::kNone) return error;
  // Windows keeps a held folder where it is. Wine does not: the Linux side
  // may have put a link in its place since it was opened, and Wine would
  // rename what the link leads to. Linux is asked just before. The chosen
  // folder may be a link itself (under Wine, the profile's Desktop is).
  if (RunningUnderWine() && folder_text != root_text_) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(folder, &info)) return FsErrorFromWin32(GetLastError());
    if (!LinuxShowsItem(AsWide(Win32PathOf(folder_text).c_str()), FileIndexOf(info))) {
      return FsError::kChangedSinceListed;
    }
  }
  return FsErrorFromWin32(RenameInFolder(folder, from + name_pos, to + name_pos));
}

bool Win32FileSystem::Exists(FolderRef in, const char16_t* path) {
  const std::u16string_view item(path);
  const size_t separator = item.rfind(u'\\');
  HANDLE folder;
  if (Root(item.substr(0, separator), folder, root_text_, root_join_) != FsError::kNone) {
    return false;
  }
  if (item == root_text_) return true;
  // The chosen folder's names follow its join text, which may end in no
  // separator ("C:name").
  const bool in_root = item.starts_with(root_join_) &&
                       item.find(u'\\', root_join_.size()) == std::u16string_view::npos;
  if (!in_root && separator == std::u16string_view::npos) return false;
  const size_t name_pos = in_root ? root_join_.size() : separator + 1;
  return Reach(in, FolderOf(path, name_pos), folder) == FsError::kNone &&
         ExistsInFolder(folder, item.substr(name_pos));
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
  auto worker = std::unique_ptr<Win32FileSystem>(new Win32FileSystem(shared_));
  if (!extended_.empty()) worker->ReachThrough(shown_, extended_);
  return worker;
}

}  // namespace hankaku
