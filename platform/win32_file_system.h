// The Win32 file system: names are UTF-16 as the API gives them and are
// compared without regard to case. Paths use '\'.
//
// As made, it is the dialog's: paths are handed to Win32 as they are and
// hold at most MAX_PATH units with the terminator. Given a folder with
// ReachThrough, it is the command line's: the engine's paths begin with the
// folder as the user typed it, and every call reaches Win32 through the
// folder's extended-length form ("\\?\C:\...", "\\?\UNC\server\share\..."),
// so that paths of up to 32,767 units are listed and renamed.
//
// Only the chosen folder is opened by its path. Every folder beneath it is
// opened by one name relative to the open folder above it, never through a
// link or junction (a folder that has become one is refused as changed), and
// a folder opened from its parent's listing must be the one listed (its
// file ID). Items are renamed relative to the open folder that holds them.
// A folder is kept open from its listing until its renames are done,
// without sharing deletion, so that no other process renames or replaces it
// meanwhile.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_system.h"
#include "platform/win32_kept_folders.h"

namespace hankaku {

class Win32FileSystem final : public FileSystem {
 public:
  Win32FileSystem();
  ~Win32FileSystem() override;
  Win32FileSystem(const Win32FileSystem&) = delete;
  Win32FileSystem& operator=(const Win32FileSystem&) = delete;

  // `shown` is the text the engine's paths begin with; `extended` is the
  // same folder as Win32 is to be given it, an absolute "\\?\" path.
  void ReachThrough(std::u16string shown, std::u16string extended);

  PathSyntax syntax() const override;
  // The folder is held without sharing deletion while it is listed, and
  // from then on where it is kept.
  ListedFolder ListFolder(const char16_t* path, FolderRef in, FolderVisitor& visitor) override;
  // Relative to the open folder, never replacing an existing item, after
  // CheckRename.
  FsError Rename(FolderRef in, const char16_t* from, const char16_t* to, size_t name_pos) override;
  bool Exists(FolderRef in, const char16_t* path) override;
  // A new name Windows refuses, and under Wine what it would damage.
  FsError CheckRename(FolderRef in, const char16_t* from, const char16_t* to,
                      size_t name_pos) override;
  void FoldCase(std::u16string& path) const override;
  void ReleaseFolder(KeptFolder kept) override;
  // The same folder mapping and kept folders, with a chain and buffers of
  // its own.
  std::unique_ptr<FileSystem> ForWorker(unsigned workers) override;

  // The path Win32 is given for the engine's `path`; `buffer` may hold it.
  const wchar_t* Win32Path(const char16_t* path, std::u16string& buffer) const;

 private:
  // The chosen folder, opened once by its path, and the kept folders: shared
  // by a file system and its copies.
  struct Shared;
  explicit Win32FileSystem(std::shared_ptr<Shared> shared);

  // The kept folder `in` where it is kept and its text is `folder`.
  const Win32KeptFolder* KeptFolderOf(FolderRef in, std::u16string_view folder) const;
  // The open folder whose engine text is `folder`, beneath the chosen one:
  // the kept folder `in` where that is it.
  FsError Reach(FolderRef in, std::u16string_view folder, HANDLE& handle);
  // The open chosen folder, with its text and the text its names follow;
  // for the dialog, a folder outside the one chosen so far is chosen anew.
  FsError Root(std::u16string_view folder, HANDLE& handle, std::u16string& text,
               std::u16string& join);
  // The folder of the item whose name begins at `name_pos` in `path`.
  std::u16string_view FolderOf(const char16_t* path, size_t name_pos);
  // Win32Path of `path`, under Wine; empty on Windows, which needs none.
  std::u16string Win32PathOf(std::u16string_view path) const;
  void CloseChain();

  std::shared_ptr<Shared> shared_;

  // Empty for the dialog. Otherwise each with the separator that a name
  // follows, so the one replaces the other at the start of a path.
  std::u16string shown_join_;
  std::u16string extended_join_;
  std::u16string shown_;
  std::u16string extended_;

  // Folders opened on the way down from the chosen folder, each beneath the
  // one before, ending at the one last reached: the engine moves between
  // neighbouring folders, so the next one is mostly a single name away.
  struct ChainFolder {
    std::u16string path;
    HANDLE handle;
  };
  std::vector<ChainFolder> chain_;
  HANDLE chain_root_ = INVALID_HANDLE_VALUE;

  // Reused for every call.
  std::u16string from_;
  std::u16string root_text_;
  std::u16string root_join_;
  std::vector<unsigned char> listing_;
};

}  // namespace hankaku
