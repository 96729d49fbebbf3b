// The Win32 file system: names are UTF-16 as the API gives them, paths use
// '\' and hold at most MAX_PATH units with the terminator.
#pragma once

#include <memory>
#include <string>

#include "engine/file_system.h"

namespace hankaku {

class Win32FileSystem final : public FileSystem {
 public:
  PathSyntax syntax() const override;
  FsError ListFolder(const char16_t* path, FolderVisitor& visitor) override;
  // MoveFileW, which never replaces an existing item.
  FsError Rename(const char16_t* from, const char16_t* to, size_t name_pos) override;
  bool Exists(const char16_t* path) override;
  // Its own listing buffer; the system keeps no other state for it.
  std::unique_ptr<FileSystem> ForWorker(unsigned workers) override;

 private:
  std::u16string pattern_;  // reused for every listing
};

}  // namespace hankaku
