// The file system of Linux and other POSIX systems: names are bytes on disk
// (UTF-8 where valid, kept losslessly where not), paths use '/'.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/file_system.h"
#include "platform/posix_descriptor_budget.h"
#include "platform/posix_folder_chain.h"
#include "platform/posix_kept_folders.h"
#include "platform/posix_refusals.h"
#include "platform/posix_rename.h"

namespace hankaku {

class PosixFileSystem final : public FileSystem {
 public:
  // The most folders kept open at once (at least 2), the descriptors beyond
  // are left for the rest of the process. Its copies for threads divide
  // `thread_chains_budget` between them (at least the folder budget).
  // Besides, up to `kept_budget` listed folders are kept open for the
  // renames in them.
  explicit PosixFileSystem(size_t folder_budget = DefaultFolderBudget(),
                           size_t kept_budget = DefaultKeptBudget(),
                           size_t thread_chains_budget = DefaultThreadChainsBudget());

  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  PathSyntax syntax() const override;
  ListedFolder ListFolder(const char16_t* path, FolderRef in, FolderVisitor& visitor) override;
  FsError Rename(FolderRef in, const char16_t* from, const char16_t* to, size_t name_pos) override;
  FsError Exists(FolderRef in, const char16_t* path) override;
  // Windows' name rules first where Windows reads the disk; then in the
  // order the kernel checks a rename within one folder (see
  // PosixRefusals); last, on an overlay without redirects, a folder from
  // its lower layer.
  FsError CheckRename(FolderRef in, const char16_t* from, const char16_t* to,
                      size_t name_pos) override;
  // The name, after the last '/', in its upper case: the key where the
  // folder ignores case (FoldsCaseIn says where).
  void FoldCase(std::u16string& path) const override;
  // Learned for each folder once an item of it tells (see FolderFoldsCase).
  bool FoldsCaseIn(FolderRef in, const char16_t* item, size_t name_pos) override;
  // `root` is opened as it is named, links and all: the user named it.
  FsError Confine(const char16_t* root) override;
  void StayOnOneFileSystem() override { one_file_system_ = true; }
  void ReleaseFolder(KeptFolder kept) override;
  // Its own chain of open folders and buffers, with its share of the
  // threads' chains budget, at most kMaxOpenFolders (null when the share
  // would be too small to work with);
  // the file system it stays on, once known, is shared.
  std::unique_ptr<FileSystem> ForWorker(unsigned workers) override;

 private:
  // A copy for a thread: its own chain of `folder_budget` folders, and the
  // root and kept folders of the file system it is copied from.
  PosixFileSystem(size_t folder_budget, PosixFolderChain::Root& root, PosixKeptFolders& kept);

  // The kept folder a call works in, entered for as long as the call lasts:
  // a folder given back meanwhile, when descriptors ran out, is never closed
  // under it. Its descriptor is -1 where it is not kept, or was given back
  // already and is reached by its path.
  class EnteredFolder {
   public:
    EnteredFolder(PosixKeptFolders::Worker& worker, FolderRef in);
    ~EnteredFolder();
    EnteredFolder(const EnteredFolder&) = delete;
    EnteredFolder& operator=(const EnteredFolder&) = delete;

    FolderRef ref() const { return in_; }
    int fd() const { return fd_; }

   private:
    PosixKeptFolders::Worker& worker_;
    const FolderRef in_;
    const int fd_;
  };

  // The name in the kept folder `in` that `path` names, if it does.
  static std::u16string_view NameIn(FolderRef in, std::u16string_view path);
  // The descriptor of `in` where it is kept and names `folder`; -1 where
  // not.
  static int KeptDescriptor(const EnteredFolder& in, std::u16string_view folder);
  // A descriptor of `folder`: the kept folder `in`, or the chain's.
  int FolderDescriptor(const EnteredFolder& in, std::u16string_view folder, bool& reused,
                       FsError& error);
  // The descriptor of the folder holding `path`, whose last '/' is at
  // `slash`.
  int ParentDescriptor(const EnteredFolder& in, std::u16string_view path, size_t slash,
                       FsError& error);
  // What the renames in `dir_fd`, the kept folder `in` or the last folder of
  // the chain, know of its file system.
  FolderDevice& DeviceOf(const EnteredFolder& in, int dir_fd);
  // The kind of that file system, looked up at the first rename there.
  const MountKind& KindOf(int dir_fd, FolderDevice& device);
  // Whether the folder `name` in `dir_fd` lies on another file system than
  // the first folder listed (`dir_fd` is the folder being listed).
  bool OnOtherFileSystem(int dir_fd, const char* name);

  bool one_file_system_ = false;
  // The file system of the first folder listed by this one or any of its
  // copies for threads (which live no longer than it): the chosen folder,
  // listed before any other.
  struct FirstDevice {
    bool known = false;
    dev_t device = 0;
  };
  FirstDevice own_first_device_;
  FirstDevice* first_device_ = &own_first_device_;
  // The folder the run or undo is confined to, this one's to close; its
  // copies for threads share it.
  PosixFolderChain::Root own_root_;
  PosixFolderChain::Root* root_;
  // The folders kept from their listing, owned by the file system the
  // copies come from and shared with them; the chain gives them back when
  // descriptors run out.
  std::unique_ptr<PosixKeptFolders> own_kept_;
  PosixKeptFolders* kept_;
  // This one's thread, in the kept folder its call works in.
  PosixKeptFolders::Worker kept_worker_;
  PosixFolderChain chain_;
  // What the chains of this one's copies for threads hold open between them.
  size_t thread_chains_budget_ = 0;
  // What this thread's renames in the kept folder `kept_device_of_` know of its
  // file system. A wide folder is renamed in slice after slice, and alone
  // one rename at a time: its device is looked up once, not at each slice,
  // where a share answers each look-up with a round trip. No kept folder
  // takes another's place, so the device cannot be another folder's.
  FolderDevice kept_device_;
  // The folder whose way of comparing names this one learned last, and
  // whether it ignores case: a run asks for each rename of a folder's, one
  // after another.
  std::u16string case_folder_;
  bool case_folds_ = false;
  KeptFolder kept_device_of_ = kNotKept;

  PosixRefusals refusals_;

  // Reused for every call: encoded paths and names, a decoded name, a
  // listing buffer.
  std::string bytes_;
  std::string new_bytes_;
  std::u16string name_;
  std::vector<char> listing_;
};

}  // namespace hankaku
