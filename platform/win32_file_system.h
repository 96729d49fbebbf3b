// The Win32 file system: names are UTF-16 as the API gives them and are
// compared without regard to case. Paths use '\'.
//
// As made, it is the dialog's: paths are handed to Win32 as they are and
// hold at most MAX_PATH units with the terminator. Given a folder with
// ReachThrough, it is the command line's: the engine's paths begin with the
// folder as the user typed it, and every call reaches Win32 through the
// folder's extended-length form ("\\?\C:\...", "\\?\UNC\server\share\..."),
// so that paths of up to 32,767 units are listed and renamed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/file_system.h"

namespace hankaku {

class Win32FileSystem final : public FileSystem {
 public:
  // `shown` is the text the engine's paths begin with; `extended` is the
  // same folder as Win32 is to be given it, an absolute "\\?\" path.
  void ReachThrough(std::u16string shown, std::u16string extended);

  PathSyntax syntax() const override;
  FsError ListFolder(const char16_t* path, FolderVisitor& visitor) override;
  // MoveFileW, which never replaces an existing item, after CheckRename.
  FsError Rename(const char16_t* from, const char16_t* to, size_t name_pos) override;
  bool Exists(const char16_t* path) override;
  // A new name Windows refuses, and under Wine what it would damage.
  FsError CheckRename(const char16_t* from, const char16_t* to, size_t name_pos) override;
  void FoldCase(std::u16string& path) const override;
  // The same folder mapping, with buffers of its own.
  std::unique_ptr<FileSystem> ForWorker(unsigned workers) override;

  // The path Win32 is given for the engine's `path`; `buffer` may hold it.
  const wchar_t* Win32Path(const char16_t* path, std::u16string& buffer) const;

 private:
  // Empty for the dialog. Otherwise each with the separator that a name
  // follows, so the one replaces the other at the start of a path.
  std::u16string shown_join_;
  std::u16string extended_join_;
  std::u16string shown_;
  std::u16string extended_;

  // Reused for every call.
  std::u16string pattern_;
  std::u16string from_;
  std::u16string to_;
};

}  // namespace hankaku
