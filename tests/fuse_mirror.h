// A FUSE mirror of a temporary folder (bindfs), for the file systems whose
// rules differ from the kernel's own: sshfs and other FUSE file systems
// refuse RENAME_NOREPLACE, and with direct I/O refuse shared mappings.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/temp_tree.h"

namespace hankaku {

// Whether `path` is where a file system is mounted: its device is not its
// parent folder's. Asked without waiting on a FUSE daemon, so a daemon that
// hangs cannot hang the question.
bool IsMountPoint(const std::string& path);

class FuseMirror {
 public:
  // `options` go to bindfs as they are ({"-o", "direct_io"}, say). Make it
  // on a thread that outlives it: bindfs is told to end when the thread
  // that started it ends.
  explicit FuseMirror(const std::vector<std::string>& options = {});
  // Unmounts and ends bindfs; a mount that is still there after fails the
  // test.
  ~FuseMirror();
  FuseMirror(const FuseMirror&) = delete;
  FuseMirror& operator=(const FuseMirror&) = delete;

  // False where FUSE cannot mount here; the tests that need it skip.
  bool mounted() const { return mounted_; }
  const std::string& mount() const { return mount_point_.root(); }
  // The mirrored folder, beneath which the tests look.
  const TempTree& tree() const { return data_; }
  // Whether renameat2 with RENAME_NOREPLACE is refused here, as sshfs
  // refuses it (bindfs versions differ); tried on a file made and removed
  // for the purpose.
  bool RefusesNoReplace() const;

 private:
  TempTree data_;
  TempTree mount_point_;
  pid_t bindfs_ = -1;
  bool mounted_ = false;
};

}  // namespace hankaku
