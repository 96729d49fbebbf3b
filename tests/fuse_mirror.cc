#include "tests/fuse_mirror.h"

#include <cstdlib>

namespace hankaku {

FuseMirror::FuseMirror(const std::string& options) {
  const std::string command =
      "bindfs " + options + " '" + data_.root() + "' '" + mount() + "' >/dev/null 2>&1";
  mounted_ = std::system(command.c_str()) == 0;
}

FuseMirror::~FuseMirror() {
  if (mounted_) std::system(("fusermount3 -u -z '" + mount() + "'").c_str());
}

}  // namespace hankaku
