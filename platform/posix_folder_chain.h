// The open folders a POSIX file system reaches items through, each beneath
// the one before, and the folder a run is confined to.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fs_error.h"
#include "platform/posix_rename.h"

namespace hankaku {

inline bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// Whether `folder` is `outer` or lies beneath it.
inline bool IsWithin(std::u16string_view folder, std::u16string_view outer) {
  if (!SameText(folder.substr(0, outer.size()), outer)) return false;
  return folder.size() == outer.size() || folder[outer.size()] == u'/' || outer.ends_with(u'/');
}

// Where the names beneath the folder `outer` begin in a path within it:
// after the separator, which the root already ends in.
inline size_t StartBeneath(std::u16string_view outer) {
  return outer.ends_with(u'/') ? outer.size() : outer.size() + 1;
}

class PosixFolderChain {
 public:
  // The folder the run or undo is confined to, kept open: a chain that is
  // empty starts beneath it instead of resolving a whole path, so that no
  // folder is reached through a link put in place of one of its ancestors
  // since the scan. Its owner closes the descriptor; the chains of a file
  // system's copies for threads share it.
  struct Root {
    std::u16string path;
    int fd = -1;
  };

  // At most `budget` folders (at least 2) open at once, beneath `root`
  // once it is opened.
  PosixFolderChain(size_t budget, Root& root);
  ~PosixFolderChain();
  PosixFolderChain(const PosixFolderChain&) = delete;
  PosixFolderChain& operator=(const PosixFolderChain&) = delete;

  size_t budget() const { return budget_; }

  // Closes the chain and opens `root`, as it is named, links and all, as the
  // folder every later one is reached from.
  FsError Confine(std::u16string_view root);

  // A descriptor of `folder`. The folders are kept open as a chain, each
  // beneath the one before, ending at the folder last used: the engine moves
  // between neighbouring folders, so reaching the next one mostly opens a
  // single name relative to a descriptor instead of resolving a whole path.
  // Only the first folder of a run is opened by its path.
  // `reused` says whether the descriptor was open already.
  int Descriptor(std::u16string_view folder, bool& reused, FsError& error);
  // What the renames in the folder last reached know of its file system.
  FolderDevice& LastDevice() { return chain_.back().device; }

  enum class OpenAs {
    kPath,         // `name` is a path, resolved as any path is (`dir_fd` unused)
    kPathBeneath,  // `name` is a path beneath `dir_fd`, with no link on the way
    kName,         // `name` is one name in `dir_fd`, not a link
  };
  // Opens the folder `name`; fails with ENOSYS where kPathBeneath cannot be
  // done. When the process or the system is out of descriptors, drops open
  // folders of the chain and tries again.
  int OpenFolder(int dir_fd, const char* name, OpenAs as);

  void CloseAll() { CloseFrom(0); }

 private:
  struct ChainFolder {
    std::u16string path;
    int fd;
    FolderDevice device;
    bool borrowed = false;  // the root's descriptor, which the chain does not close
  };

  void CloseFrom(size_t index);
  // Closes one folder of the chain that is neither its first nor its last;
  // false when there is none.
  bool DropMiddleFolder();

  size_t budget_;
  Root* root_;
  std::vector<ChainFolder> chain_;
  std::string bytes_;  // an encoded path, reused for every folder opened
};

}  // namespace hankaku
