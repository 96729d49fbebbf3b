// Real temporary folders for file-system tests. Paths are byte strings, as
// POSIX names are, so names that are not UTF-8 can be made and inspected.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hankaku {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  void Folder(const std::string& relative) const;
  // Writes a file whose content is its own relative path, unless given.
  void File(const std::string& relative, const std::string& content = {}) const;
  void Link(const std::string& relative, const std::string& target) const;

  // Relative paths beneath the root, sorted; folders end in '/', links in '@'.
  std::vector<std::string> Items() const;
  // Each file's content and how often it occurs: what must survive a run.
  std::map<std::string, int> Contents() const;

 private:
  std::string root_;
};

}  // namespace hankaku
