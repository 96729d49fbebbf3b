// Real temporary folders for file-system tests. Paths are byte strings, as
// POSIX names are, so names that are not UTF-8 can be made and inspected.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/census.h"

namespace hankaku {

// Writes a regular file `name`, relative to the folder descriptor `dir` (or
// AT_FDCWD), holding `content`.
void WriteFileAt(int dir, const std::string& name, const std::string& content);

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
  // Makes `levels` folders named `name` beneath the root, each inside the one
  // before, and returns a descriptor of the deepest for the caller to close:
  // the way to build trees deeper than a path can be written.
  int Nest(const std::string& name, size_t levels) const;
  // Gives the root and everything beneath it to that user and group.
  void GiveTo(uid_t uid, gid_t gid) const;

  // Relative paths beneath the root, sorted; folders end in '/', links in
  // '@', FIFOs in '|' and sockets in '='.
  std::vector<std::string> Items() const;
  // Each regular file's relative path and content.
  std::map<std::string, std::string> Files() const;
  // Each file's content and how often it occurs: what must survive a run.
  std::map<std::string, int> Contents() const;
  // The number of items beneath the root and the multiset of file contents.
  Census TakeCensus() const;

 private:
  std::string root_;
};

}  // namespace hankaku
