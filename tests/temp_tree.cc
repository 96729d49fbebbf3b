/*
 * Makes a real temporary folder, fills it, reports what it holds and removes it again with the
 * object. The inspecting methods, GiveTo and the destructor all go through WalkTree, which opens
 * the root and lets Walk call a visitor for each item with its parent folder's descriptor. The
 * root itself is not visited, so whoever needs it handled does that after the walk. A root that
 * cannot be opened yields no visits, and so an empty result.
 */
#include "tests/temp_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace hankaku {
namespace fs = std::filesystem;

void WriteFileAt(int dir, const std::string& name, const std::string& content) {
  const int file = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) throw std::runtime_error("cannot create " + name);
  // A short write counts as a failure too, and the descriptor is closed before anything is thrown.
  const bool written =
      write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  close(file);
  if (!written) throw std::runtime_error("cannot write " + name);
}

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "hankaku-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so the pattern must be a writable string and
  // holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

namespace {

// Visits every item beneath the folder `dir` by descriptor, so trees deeper
// than a path can be written are walked too. Folders come after their
// contents, so the walk can also remove them.
template <class Visit>
void Walk(int dir, const std::string& prefix, const Visit& visit) {
  // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and
  // `dir` stays open for openat and the visitor.
  DIR* listing = fdopendir(dup(dir));
  if (listing == nullptr) throw std::runtime_error("cannot list " + prefix);
  // The whole listing is read before any visit, so a visitor may remove items without disturbing
  // readdir, and the recursion keeps just one descriptor open per level.
  std::vector<std::pair<std::string, unsigned char>> items;
  while (const dirent* item = readdir(listing)) {
    const std::string name = item->d_name;
    if (name != "." && name != "..") items.emplace_back(name, item->d_type);
  }
  closedir(listing);
  for (const auto& [name, type] : items) {
    // The type comes from the folder entry and not from a stat, so a link to a folder is DT_LNK
    // and is visited but not entered.
    if (type == DT_DIR) {
      const int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
      if (sub < 0) throw std::runtime_error("cannot open " + prefix + name);
      Walk(sub, prefix + name + "/", visit);
      close(sub);
    }
    // For "a/b" the visitor first gets the descriptor of "a" with path "a/b" and name "b", then
    // the root's descriptor with "a" for both.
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

std::string ReadFileAt(int dir, const std::string& name) {
  const int file = openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) throw std::runtime_error("cannot open " + name);
  std::string content;
  // The loop appends after each read and goes on while the buffer came back full. A file of 5000
  // bytes takes reads of 4096 and 904; one of exactly 4096 needs a second read, which returns 0
  // and adds nothing.
  char buffer[4096];
  // A regular file reads short only at its end.
  for (ssize_t n = sizeof buffer; n == sizeof buffer; content.append(buffer, n)) {
    n = read(file, buffer, sizeof buffer);
    if (n < 0) {
      close(file);
      throw std::runtime_error("cannot read " + name);
    }
  }
  close(file);
  return content;
}

}  // namespace

TempTree::~TempTree() {
  WalkTree(root_, [](int dir, const std::string&, const std::string& name, unsigned char type) {
    // AT_REMOVEDIR works only on an empty folder, which the contents-first order of the walk
    // ensures.
    unlinkat(dir, name.c_str(), type == DT_DIR ? AT_REMOVEDIR : 0);
  });
  rmdir(root_.c_str());
}

void TempTree::Folder(const std::string& relative) const { fs::create_directories(Path(relative)); }

void TempTree::File(const std::string& relative, const std::string& content) const {
  // Empty content stands for "not given", so this method cannot make an empty file. The parent
  // folder must exist already.
  WriteFileAt(AT_FDCWD, Path(relative), content.empty() ? relative : content);
}

// The target is stored as written, not resolved against the root, so it may be relative or dangle.
void TempTree::Link(const std::string& relative, const std::string& target) const {
  fs::create_symlink(target, Path(relative));
}

int TempTree::Nest(const std::string& name, size_t levels) const {
  int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t level = 0; level < levels && fd >= 0; ++level) {
    // A level that cannot be made or opened turns `next` into -1, which ends the loop after the
    // parent is closed. With zero levels the root's own descriptor is returned.
    const int next = mkdirat(fd, name.c_str(), 0755) == 0
                         ? openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                         : -1;
    close(fd);
    fd = next;
  }
  if (fd < 0) throw std::runtime_error("cannot nest " + name);
  return fd;
}

void TempTree::GiveTo(uid_t uid, gid_t gid) const {
  WalkTree(root_, [&](int dir, const std::string& path, const std::string& name, unsigned char) {
    // Without AT_SYMLINK_NOFOLLOW a link's target would change owner, even one outside the tree.
    if (fchownat(dir, name.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW) != 0) {
      throw std::runtime_error("cannot give away " + path);
    }
  });
  if (chown(root_.c_str(), uid, gid) != 0) throw std::runtime_error("cannot give away the root");
}

std::vector<std::string> TempTree::Items() const {
  std::vector<std::string> items;
  WalkTree(root_, [&](int, const std::string& path, const std::string&, unsigned char type) {
    const char* mark = type == DT_DIR    ? "/"
                       : type == DT_LNK  ? "@"
                       : type == DT_FIFO ? "|"
                       : type == DT_SOCK ? "="
                                         : "";
    items.push_back(path + mark);
  });
  // readdir promises no order. The marks take part in the sort, so "later/" comes before
  // "later/b".
  std::sort(items.begin(), items.end());
  return items;
}

std::map<std::string, std::string> TempTree::Files() const {
  std::map<std::string, std::string> files;
  WalkTree(root_,
           [&](int dir, const std::string& path, const std::string& name, unsigned char type) {
             if (type == DT_REG) files.emplace(path, ReadFileAt(dir, name));
           });
  return files;
}

std::map<std::string, int> TempTree::Contents() const {
  std::map<std::string, int> contents;
  for (const auto& [path, content] : Files()) ++contents[content];
  return contents;
}

Census TempTree::TakeCensus() const {
  Census census;
  WalkTree(root_, [&](int dir, const std::string&, const std::string& name, unsigned char type) {
    if (type == DT_REG) {
      census.CountFile(ReadFileAt(dir, name));
    } else {
      census.CountItem();
    }
  });
  return census;
}

}  // namespace hankaku
