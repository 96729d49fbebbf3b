// What no run may lose: how many items lie beneath a folder, and the
// multiset of its files' contents, each content kept as a hash so that large
// trees compare cheaply. A run that renames in place changes neither.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <ostream>
#include <string_view>

namespace hankaku {

class Census {
 public:
  // An item that is not a regular file: a folder, a link, a FIFO, a socket.
  void CountItem() { ++items_; }
  void CountFile(std::string_view content) {
    ++items_;
    ++contents_[std::hash<std::string_view>{}(content)];
  }

  bool operator==(const Census&) const = default;

  friend void PrintTo(const Census& census, std::ostream* out) {
    size_t files = 0;
    size_t digest = 0;
    for (const auto& [hash, count] : census.contents_) {
      files += count;
      digest = digest * 31 + hash * count;
    }
    *out << census.items_ << " items, " << files << " files, contents digest " << std::hex << digest
         << std::dec;
  }

 private:
  size_t items_ = 0;
  std::map<size_t, size_t> contents_;  // content hash: how many files hold it
};

}  // namespace hankaku
