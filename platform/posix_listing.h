// Reading the items of an open folder. Linux gives each item's type in the
// listing, so no item needs an lstat of its own unless its file system does
// not say (DT_UNKNOWN).
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace hankaku {

// The type of the item `name` in the open folder `fd`, looked up without
// following a link.
void LookUpType(int fd, const char* name, bool& is_folder, bool& is_link);

// The type of the item `name` in the open folder `fd`, from the listing's
// `type`, or looked up where that is DT_UNKNOWN.
inline void ListedType(int fd, const char* name, unsigned char type, bool& is_folder,
                       bool& is_link) {
  if (type == DT_UNKNOWN) {
    LookUpType(fd, name, is_folder, is_link);
  } else {
    is_folder = type == DT_DIR;
    is_link = type == DT_LNK;
  }
}

// Calls `report(name, is_folder, is_link)` for each item of the open folder
// `fd`, "." and ".." among them, reading it into `buffer`; returns 0 or the
// errno of the read that failed.
template <class Report>
int ReadItems(int fd, std::vector<char>& buffer, const Report& report) {
#if defined(__linux__)
  buffer.resize(64 * 1024);
  for (;;) {
    const ssize_t size = getdents64(fd, buffer.data(), buffer.size());
    if (size < 0) return errno;
    if (size == 0) return 0;
    for (ssize_t at = 0; at < size;) {
      const auto* item = reinterpret_cast<const dirent64*>(buffer.data() + at);
      at += item->d_reclen;
      bool is_folder, is_link;
      ListedType(fd, item->d_name, item->d_type, is_folder, is_link);
      report(item->d_name, is_folder, is_link);
    }
  }
#else
  (void)buffer;
  DIR* dir = fdopendir(dup(fd));
  if (dir == nullptr) return errno;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* item = readdir(dir);
    if (item == nullptr) {
      error = errno;
      break;
    }
    bool is_folder, is_link;
    ListedType(fd, item->d_name, item->d_type, is_folder, is_link);
    report(item->d_name, is_folder, is_link);
  }
  closedir(dir);
  return error;
#endif
}

}  // namespace hankaku
