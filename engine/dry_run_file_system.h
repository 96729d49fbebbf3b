// A FileSystem that reads from another but changes nothing: each rename is
// only checked, and what it would have changed is remembered, so that the
// calls after it see the tree as the renames would have left it. A dry run
// of a conversion and of an undo both go over it, and show what the real
// one would do.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/file_system.h"

namespace hankaku {

class DryRunFileSystem final : public FileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& real)
      : real_(real), exact_(&own_exact_), folded_(&own_folded_) {}

  PathSyntax syntax() const override { return real_.syntax(); }
  ListedFolder ListFolder(const char16_t* path, FolderRef in, FolderVisitor& visitor) override;

  // Fails as the real rename would: when an earlier rename of this one has
  // already taken the name `to` (as the real file system compares names),
  // with the refusal the real file system foresees, or when the item is
  // not there or `to` is; otherwise succeeds, and from then on `to` is the
  // item and `from` is free. Where it cannot be told whether `from` or `to`
  // exists, fails with the reason: a name that may be taken is never
  // predicted free.
  FsError Rename(FolderRef in, const char16_t* from, const char16_t* to, size_t name_pos) override;
  // As the renames so far would have left the tree: a renamed item is at
  // its new path, and what was beneath a renamed folder is beneath its new
  // path.
  FsError Exists(FolderRef in, const char16_t* path) override;
  FsError CheckRename(FolderRef in, const char16_t* from, const char16_t* to,
                      size_t name_pos) override;
  FsError Confine(const char16_t* root) override { return real_.Confine(root); }
  void StayOnOneFileSystem() override { real_.StayOnOneFileSystem(); }
  void ReleaseFolder(KeptFolder kept) override { real_.ReleaseFolder(kept); }
  // Forgets what the renames in the folder changed.
  void FinishedRenamesIn(FolderRef in) override;
  void FoldCase(std::u16string& path) const override { real_.FoldCase(path); }
  bool FoldsCaseIn(FolderRef in, const char16_t* item, size_t name_pos) override {
    return real_.FoldsCaseIn(in, item, name_pos);
  }

  // A dry run over the real file system's copy for a thread; what the
  // renames would have changed is this one's, shared, as one folder may be
  // worked on by several threads one after another. The copy lives no
  // longer than this.
  std::unique_ptr<FileSystem> ForWorker(unsigned workers) override;

 private:
  // What the renames that would have succeeded changed, folder by folder:
  // in each folder, by the key of each name they gave or took, the item of
  // the old name where a rename gave that name, and nothing where one took
  // it away. A folder's record goes once its renames are done, where the
  // caller says so (a conversion: nothing asks of a folder's items once the
  // folder's renames are done, since every folder beneath was done before),
  // so that a dry run holds the renames of the folders at hand, not of the
  // tree. Split by the folder's hash, each part with its own lock, so that
  // threads seldom wait for each other.
  class Record {
   public:
    // What a name is, as far as the renames changed it.
    struct Seen {
      enum { kUntouched, kFree, kRenamed } what = kUntouched;
      std::u16string old_name;  // the item's, where it was renamed to the name
    };
    // `folder` and `name` are the key of a path split at its last separator.
    Seen Look(std::u16string_view folder, std::u16string_view name);
    void Renamed(std::u16string_view folder, std::u16string_view old_key,
                 std::u16string_view new_key, std::u16string_view old_name);
    void Forget(std::u16string_view folder);
    bool empty() const { return !any_.load(std::memory_order_acquire); }

   private:
    struct Hash {
      using is_transparent = void;
      size_t operator()(std::u16string_view text) const {
        return std::hash<std::u16string_view>{}(text);
      }
    };
    template <class Value>
    using Map = std::unordered_map<std::u16string, Value, Hash, std::equal_to<>>;
    struct Part {
      std::mutex mutex;
      // By folder, by name: the old name of the item renamed to the name;
      // empty where the name was renamed from.
      Map<Map<std::u16string>> folders;
    };
    Part& PartOf(std::u16string_view folder);

    std::array<Part, 64> parts_;
    std::atomic<bool> any_ = false;
  };

  DryRunFileSystem(std::unique_ptr<FileSystem> real, Record* exact, Record* folded)
      : own_real_(std::move(real)), real_(*own_real_), exact_(exact), folded_(folded) {}

  bool NothingRenamed() const { return exact_->empty() && folded_->empty(); }
  // What the renames made of `path`, in a folder that compares names unit
  // for unit or in one that ignores case, whichever recorded it: a folder
  // is the one or the other for the whole run.
  Record::Seen Look(std::u16string_view path);
  // `path` as its folder compares names, valid until the next call.
  const std::u16string& Key(std::u16string_view path, bool folds);
  // The folder and the name of a key.
  std::pair<std::u16string_view, std::u16string_view> Split(std::u16string_view key) const;
  // Whether the item at `path` is there as the renames would have left it;
  // `real_path` is where the real file system has it, and `real_in` the
  // kept folder to reach it through (`in`, unless a folder above it was
  // renamed).
  FsError Find(FolderRef in, const char16_t* path, std::u16string& real_path, FolderRef& real_in);
  // `path` with the folder above it that the renames moved replaced by
  // where the real file system has it; false where none was moved.
  bool Relocate(std::u16string_view path, std::u16string& real_path);

  std::unique_ptr<FileSystem> own_real_;
  FileSystem& real_;
  // The renames in folders that compare names unit for unit, by their
  // paths, and in folders that ignore case, by their FoldCase keys.
  Record own_exact_;
  Record own_folded_;
  Record* exact_;
  Record* folded_;
  const char16_t separator_ = real_.syntax().separator;
  // Reused for every call.
  std::u16string key_;
  std::u16string from_;
  std::u16string to_;
};

}  // namespace hankaku
