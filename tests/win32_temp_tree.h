// Real folders for the Win32 tests. Paths are UTF-8 here, as in the other
// suites, and UTF-16 on disk; every item is reached through a "\\?\" path,
// so trees deeper than MAX_PATH can be made, inspected and removed.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace hankaku {

class Win32TempTree {
 public:
  // A new folder beneath the temporary folder.
  Win32TempTree();
  // An existing empty folder, such as a drive's root "X:\": left in place,
  // but emptied again when the tree is destroyed.
  explicit Win32TempTree(std::string root);
  ~Win32TempTree();
  Win32TempTree(const Win32TempTree&) = delete;
  Win32TempTree& operator=(const Win32TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const;

  void Folder(const std::string& relative) const;
  // Makes a chain of folders whose deepest has a path of `units` UTF-16
  // units, and returns that folder's relative path.
  std::string FolderOfLength(size_t units) const;
  // Writes a file whose content is its own relative path, unless given.
  void File(const std::string& relative, const std::string& content = {}) const;

  // Relative paths beneath the root, sorted; folders end in '\'.
  std::vector<std::string> Items() const;
  // Each file's content and how often it occurs: what must survive a run.
  std::map<std::string, int> Contents() const;

 private:
  std::string root_;
  bool owns_root_;
};

}  // namespace hankaku
