#include "tests/temp_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace hankaku {
namespace fs = std::filesystem;

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "hankaku-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

namespace {

// Visits every item beneath the folder `dir` by descriptor, so trees deeper
// than a path can be written are walked too. Folders come after their
// contents, so the walk can also remove them.
template <class Visit>
void Walk(int dir, const std::string& prefix, const Visit& visit) {
  DIR* listing = fdopendir(dup(dir));
  if (listing == nullptr) throw std::runtime_error("cannot list " + prefix);
  std::vector<std::pair<std::string, unsigned char>> items;
  while (const dirent* item = readdir(listing)) {
    const std::string name = item->d_name;
    if (name != "." && name != "..") items.emplace_back(name, item->d_type);
  }
  closedir(listing);
  for (const auto& [name, type] : items) {
    if (type == DT_DIR) {
      const int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
      if (sub < 0) throw std::runtime_error("cannot open " + prefix + name);
      Walk(sub, prefix + name + "/", visit);
      close(sub);
    }
    visit(dir, prefix + name, name, type);
  }
}

template <class Visit>
void WalkTree(const std::string& root, const Visit& visit) {
  const int dir = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0) return;
  Walk(dir, "", visit);
  close(dir);
}

}  // namespace

TempTree::~TempTree() {
  WalkTree(root_, [](int dir, const std::string&, const std::string& name, unsigned char type) {
    unlinkat(dir, name.c_str(), type == DT_DIR ? AT_REMOVEDIR : 0);
  });
  rmdir(root_.c_str());
}

void TempTree::Folder(const std::string& relative) const { fs::create_directories(Path(relative)); }

void TempTree::File(const std::string& relative, const std::string& content) const {
  std::ofstream out(Path(relative), std::ios::binary);
  out << (content.empty() ? relative : content);
  if (!out) throw std::runtime_error("cannot write " + relative);
}

void TempTree::Link(const std::string& relative, const std::string& target) const {
  fs::create_symlink(target, Path(relative));
}

std::vector<std::string> TempTree::Items() const {
  std::vector<std::string> items;
  WalkTree(root_, [&](int, const std::string& path, const std::string&, unsigned char type) {
    items.push_back(path + (type == DT_DIR ? "/" : type == DT_LNK ? "@" : ""));
  });
  std::sort(items.begin(), items.end());
  return items;
}

std::map<std::string, int> TempTree::Contents() const {
  std::map<std::string, int> contents;
  WalkTree(root_, [&](int dir, const std::string&, const std::string& name, unsigned char type) {
    if (type != DT_REG) return;
    const int file = openat(dir, name.c_str(), O_RDONLY);
    std::string content;
    char buffer[4096];
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) content.append(buffer, n);
    close(file);
    ++contents[content];
  });
  return contents;
}

}  // namespace hankaku
