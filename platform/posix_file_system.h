// The file system of Linux and other POSIX systems: names are bytes on disk
// (UTF-8 where valid, kept losslessly where not), paths use '/'.
#pragma once

#include <string>
#include <vector>

#include "engine/file_system.h"
#include "platform/posix_rename.h"

namespace hankaku {

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem() = default;
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  PathSyntax syntax() const override;
  FsError ListFolder(const char16_t* path, FolderVisitor& visitor) override;
  FsError Rename(const char16_t* from, const char16_t* to, size_t name_pos) override;
  bool Exists(const char16_t* path) override;

 private:
  struct OpenFolder {
    std::u16string path;
    int fd;
    FolderDevice device;
  };

  // A descriptor of `folder`. The folders are kept open as a chain, each
  // beneath the one before, ending at the folder last used: the engine moves
  // between neighbouring folders, so reaching the next one mostly opens a
  // single name relative to a descriptor instead of resolving a whole path.
  // Only the first folder of a run is opened by its path.
  // `reused` says whether the descriptor was open already.
  int FolderDescriptor(std::u16string_view folder, bool& reused, FsError& error);
  // The descriptor of the folder holding `path`, whose last '/' is at `slash`.
  int ParentDescriptor(std::u16string_view path, size_t slash, FsError& error);
  void CloseFrom(size_t index);

  std::vector<OpenFolder> chain_;
  // Reused for every call: encoded paths and names, a decoded name, a
  // listing buffer.
  std::string bytes_;
  std::string new_bytes_;
  std::u16string name_;
  std::vector<char> listing_;
};

}  // namespace hankaku
