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
  // Asked once the folder is read completely: whether the caller will work
  // in it (rename its items, list the folders in it), so that it is worth
  // keeping open until then.
  virtual bool KeepFolder() const { return false; }

 protected:
  ~FolderVisitor() = default;
};

// A folder that a file system keeps open from its listing until the
// renames in it are done, so that they need not find it again by its path:
// a walk down the path on any disk, a round trip on a share.
using KeptFolder = uint32_t;
inline constexpr KeptFolder kNotKept = UINT32_MAX;

// The folder a call works in: its path, as the text before the separator
// that the names of its items follow, and the kept folder it is open as,
// or kNotKept. FolderRef{} names no folder: the call finds its folder by
// the path it is given, as it finds any.
struct FolderRef {
  std::u16string_view path;
  KeptFolder kept = kNotKept;
};

// What ListFolder gives back: why the listing failed, or kNone and the
// folder as kept (kNotKept where it was not).
struct ListedFolder {
  FsError error;
  KeptFolder kept = kNotKept;
};

// Each call is complete in itself: nothing one call does changes what a
// later one means. The folders kept are the only state that calls share,
// each named by the caller as the value it was given.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual PathSyntax syntax() const = 0;

  // Calls `visitor` for every item of the folder at `path`, "." and ".."
  // possibly among them, in the order the platform lists them. `in` is the
  // folder that holds it, when that was kept: the folder is opened from
  // there by its name, not found again by its path. Once the folder is read
  // completely, it is kept when the visitor asks for it (KeepFolder) and the
  // platform keeps folders and has room; otherwise it is closed before this
  // returns. A listing that fails keeps nothing.
  virtual ListedFolder ListFolder(const char16_t* path, FolderRef in, FolderVisitor& visitor) = 0;

  // Renames the item at `from` to `to`, in place, in the folder `in`: both
  // paths are in.path and the separator up to `name_pos`, where the names
  // begin. Never replaces an existing item: fails with kAlreadyExists
  // instead.
  virtual FsError Rename(FolderRef in, const char16_t* from, const char16_t* to,
                         size_t name_pos) = 0;

  // Whether an item exists at `path` (a link counts, whatever it points
  // to), in the folder `in` where that was kept: kNone where it does,
  // kNotFound where it does not, and why not where that could not be told,
  // which is neither.
  virtual FsError Exists(FolderRef in, const char16_t* path) = 0;

  // The refusal that Rename(in, from, to, name_pos) would meet, as far as it
  // can be seen without changing anything: a read-only file system, a
  // folder the user may not write, a name the platform forbids. kNone when
  // none is seen. Where the platform checks a missing or taken name before
  // some of these, it says so in the same order; otherwise those are left
  // to Exists.
  virtual FsError CheckRename(FolderRef /*in*/, const char16_t* /*from*/, const char16_t* /*to*/,
                              size_t /*name_pos*/) {
    return FsError::kNone;
  }

  // Nothing more is done in the folder `kept`, which a listing of this file
  // system or of one of its copies for threads gave: it is closed. Each
  // kept folder is released once, by whichever thread is done with it; a
  // run that stops early leaves the rest to the file system, which closes
  // them when it goes.
  virtual void ReleaseFolder(KeptFolder /*kept*/) {}

  // A conversion's renames in the folder `in` are done, and nothing more is
  // asked of the items in it or beneath them: a dry run forgets what those
  // renames would have changed. Nothing changes for a real file system.
  virtual void FinishedRenamesIn(FolderRef /*in*/) {}

  // Makes `path` the key under which this file system finds the item: two
  // paths name the same item when their keys are equal. Unchanged where
  // names are compared unit for unit; where case is ignored, as on Windows,
  // the platform's upper case.
  virtual void FoldCase(std::u16string& /*path*/) const {}

  // Whether the names of the folder `in` (the path up to `name_pos`) are
  // compared by their FoldCase keys. `item`, a path in that folder, names
  // an item that exists, which the platform may look up with its case
  // changed to tell. True where FoldCase is the same in every folder, as
  // it is on Windows, and where names are compared unit for unit (whose key
  // is the name itself); a platform whose folders differ, as Linux's do
  // (a case-insensitive ext4 folder, an exFAT disk, an SMB share), says
  // for each.
  virtual bool FoldsCaseIn(FolderRef /*in*/, const char16_t* /*item*/, size_t /*name_pos*/) {
    return true;
  }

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

  // A file system for one of `workers` threads that work on this one's tree
  // at once, with state of its own (and its share of what is limited, such
  // as open descriptors), or null when this one cannot serve that many
  // threads. Whatever the copies must agree on, they share, the kept
  // folders among it: a folder one thread kept, another may work in. One
  // thread at a time renames in a folder; several may list the folders in
  // it at once.
  virtual std::unique_ptr<FileSystem> ForWorker(unsigned /*workers*/) { return nullptr; }
};

}  // namespace hankaku
