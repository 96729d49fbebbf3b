// The file system of Linux and other POSIX systems: names are bytes on disk
// (UTF-8 where valid, kept losslessly where not), paths use '/'.
#pragma once

#include <string>

#include "engine/file_system.h"

namespace hankaku {

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem() = default;
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  PathSyntax syntax() const override;
  FsError ListFolder(const char16_t* path, FolderVisitor& visitor) override;
  FsError Rename(const char16_t* from, const char16_t* to) override;
  bool Exists(const char16_t* path) override;

 private:
  // A descriptor of `folder`, kept for the renames that follow in it, so
  // that each rename resolves only the names and not the whole path again.
  int FolderDescriptor(std::u16string_view folder, FsError& error);
  void ForgetFolder();

  std::u16string cached_folder_;
  int cached_fd_ = -1;
  // Reused for every call: encoded paths and names, a decoded name.
  std::string bytes_;
  std::string new_bytes_;
  std::u16string name_;
};

}  // namespace hankaku
