// The engine's only way to the file system: list a folder, rename an item
// in place without replacing anything, and ask whether an item exists.
// Paths are zero-terminated UTF-16 text in the platform's own syntax.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/fs_error.h"

namespace hankaku {

// How paths are joined on a platform.
struct PathSyntax {
  char16_t separator;
  // Path buffer size in code units, terminator included. A path that does
  // not fit is never built.
  size_t capacity;
  // Windows joins with a separator even after one ("C:\" + name gives
  // "C:\\name"); POSIX joins "/" + name as "/name".
  bool separator_after_separator;
  // The longest name a folder may hold, counted in bytes of UTF-8 as the
  // POSIX file system stores names, or in UTF-16 units as Windows does.
  size_t name_limit = 255;
  bool name_limit_in_utf8 = false;
  // Without a separator after separators, a folder text ending in a drive's
  // colon ("C:", that drive's current folder) is joined as "C:name", which
  // is how Windows reads it; a separator would name the drive's root.
  bool name_follows_drive_colon = false;

  // Whether a separator goes between `folder` and a name joined to it.
  bool SeparatorAfter(std::u16string_view folder) const {
    if (separator_after_separator || folder.empty()) return true;
    return folder.back() != separator && !(name_follows_drive_colon && folder.back() == u':');
  }
};

struct FolderItem {
  std::u16string_view name;
  bool is_folder;
  // A symbolic link or other reparse point, or a folder on another file
  // system when the run stays on one: renamed like any item, never
  // descended into.
  bool is_link;
};

class FolderVisitor {
 public:
  virtual void Visit(const FolderItem& item) = 0;

 protected:
  ~FolderVisitor() = default;
};

// A folder that a file system keeps open from its listing until the
// renames in it are done, so that they need not find it again by its path:
// a walk down the path on any disk, a round trip on a share.
using KeptFolder = uint32_t;
inline constexpr KeptFolder kNotKept = UINT32_MAX;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual PathSyntax syntax() const = 0;

  // Calls `visitor` for every item of the folder at `path`, "." and ".."
  // possibly among them, in the order the platform lists them. The folder is
  // read completely and closed before this returns.
  virtual FsError ListFolder(const char16_t* path, FolderVisitor& visitor) = 0;

  // Renames the item at `from` to `to`, in place: both paths are the same
  // folder text and separator up to `name_pos`, where the names begin. Never
  // replaces an existing item: fails with kAlreadyExists instead.
  virtual FsError Rename(const char16_t* from, const char16_t* to, size_t name_pos) = 0;

  // Whether an item exists at `path` (a link counts, whatever it points to).
  virtual bool Exists(const char16_t* path) = 0;

  // The refusal that Rename(from, to, name_pos) would meet, as far as it can
  // be seen without changing anything: a read-only file system, a folder the
  // user may not write, a name the platform forbids. kNone when none is seen.
  // Where the platform checks a missing or taken name before some of these,
  // it says so in the same order; otherwise those are left to Exists.
  virtual FsError CheckRename(const char16_t* /*from*/, const char16_t* /*to*/,
                              size_t /*name_pos*/) {
    return FsError::kNone;
  }

  // Makes `path` the key under which this file system finds the item: two
  // paths name the same item when their keys are equal. Unchanged where
  // names are compared unit for unit; where case is ignored, as on Windows,
  // the platform's upper case.
  virtual void FoldCase(std::u16string& /*path*/) const {}

  // From now on, every path names an item at or beneath the folder `root`,
  // which is opened once as it is named; every folder beneath it is reached
  // from it one name at a time, never through a link, so that a link put in
  // place of a folder since it was listed (or named by a journal) leads
  // nowhere outside `root`. A path outside `root` is refused. Shared by this
  // file system's copies for threads. Where the platform reaches items by
  // their paths alone, nothing changes.
  virtual FsError Confine(const char16_t* /*root*/) { return FsError::kNone; }

  // From now on, a folder on another file system than the first folder
  // listed is listed as a link: renamed, never entered. Where the platform
  // shows mounted folders as links already, or cannot tell, nothing changes.
  virtual void StayOnOneFileSystem() {}

  // Keeps the folder that the last ListFolder call listed open, shared by
  // this file system and its copies for threads; kNotKept where the platform
  // keeps none, or has no room for more.
  virtual KeptFolder KeepListedFolder() { return kNotKept; }
  // The folder that the last ListFolder call listed is not to be kept: what
  // the listing holds open is closed now, where holding it would keep
  // others, such as the thread that renames the folder, from it.
  virtual void DropListedFolder() {}
  // The calls that follow, until the next call of this, name items of
  // `folder` (its path), which is kept as `kept`: renames in it, or the
  // listing of a folder in it; kNotKept ends that. One thread at a time
  // renames in a folder; several may list the folders in it at once.
  virtual void WorkIn(std::u16string_view /*folder*/, KeptFolder /*kept*/) {}
  // Nothing more is done in the folder `kept`: it is closed.
  virtual void ReleaseFolder(KeptFolder /*kept*/) {}

  // A file system for one of `workers` threads that work on this one's tree
  // at once, with state of its own (and its share of what is limited, such
  // as open descriptors), or null when this one cannot serve that many
  // threads. Whatever the copies must agree on, they share.
  virtual std::unique_ptr<FileSystem> ForWorker(unsigned /*workers*/) { return nullptr; }
};

}  // namespace hankaku
