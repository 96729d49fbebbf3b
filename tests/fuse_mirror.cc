#include "tests/fuse_mirror.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tests/await.h"

extern char** environ;

namespace hankaku {
namespace {

bool Reaped(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; }

// Lazily, so that a descriptor a test left open in the mount cannot keep it
// mounted. Root needs no helper; others need the FUSE package's: fusermount
// is FUSE 2's (Debian 12's bindfs is built on it), fusermount3 FUSE 3's, and
// either unmounts the other's mounts.
void Unmount(const std::string& path) {
  if (geteuid() == 0) {
    umount2(path.c_str(), MNT_DETACH);
    return;
  }
  for (std::string program : {"fusermount3", "fusermount"}) {
    std::string unmount = "-u", lazily = "-z", point = path;
    char* argv[] = {program.data(), unmount.data(), lazily.data(), point.data(), nullptr};
    pid_t helper;
    if (posix_spawnp(&helper, argv[0], nullptr, nullptr, argv, environ) != 0) continue;
    waitpid(helper, nullptr, 0);
    return;
  }
}

}  // namespace

bool IsMountPoint(const std::string& path) {
  // No attribute asked for and none synced: FUSE answers with the device
  // alone, without a request to its daemon.
  constexpr int kFlags = AT_STATX_DONT_SYNC | AT_SYMLINK_NOFOLLOW;
  struct statx point {};
  struct statx above {};
  const std::string parent = std::filesystem::path(path).parent_path();
  return statx(AT_FDCWD, path.c_str(), kFlags, 0, &point) == 0 &&
         statx(AT_FDCWD, parent.c_str(), kFlags, 0, &above) == 0 &&
         (point.stx_dev_major != above.stx_dev_major || point.stx_dev_minor != above.stx_dev_minor);
}

FuseMirror::FuseMirror(const std::vector<std::string>& options) {
  // bindfs runs in the foreground as this process's child, not as a daemon
  // of its own, so that no way of ending a test leaves it mounted:
  // - the destructor unmounts it, whether the test passed or failed;
  // - PR_SET_PDEATHSIG sends it SIGTERM, on which it unmounts and ends, when
  //   this process ends any other way: killed at ctest's time limit or with
  //   SIGKILL, crashed, or gone through exit() with the mirror still made;
  // - auto_unmount (FUSE 2.9 and 3) has a fusermount in a session of its own
  //   unmount once bindfs's connection closes, so that bindfs killed too
  //   (with this process's whole group, say) leaves no mount either.
  // A daemon outlived all but the first, and the first too where the
  // unmount command named was missing.
  std::vector<std::string> args = {"bindfs", "-f", "-o", "auto_unmount"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(data_.root());
  args.push_back(mount());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  bindfs_ = fork();
  if (bindfs_ == 0) {
    // Only calls that are safe between fork and exec where threads run. A
    // parent gone before the request was made would never send the signal.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (quiet >= 0) close(quiet);
  if (bindfs_ < 0) return;
  // bindfs ends at once where it cannot mount (no bindfs, no /dev/fuse).
  bool ended = false;
  mounted_ = Await([&] {
               ended = Reaped(bindfs_);
               return ended || IsMountPoint(mount());
             }) &&
             !ended;
  if (ended) bindfs_ = -1;
}

FuseMirror::~FuseMirror() {
  if (bindfs_ < 0) return;
  if (IsMountPoint(mount())) {
    Unmount(mount());
    if (IsMountPoint(mount())) ADD_FAILURE() << "the FUSE mirror " << mount() << " stays mounted";
  }
  // Once unmounted, bindfs ends of itself unless a descriptor left open in
  // the mount keeps its connection; SIGTERM ends it then too.
  kill(bindfs_, SIGTERM);
  if (!Await([this] { return Reaped(bindfs_); })) {
    kill(bindfs_, SIGKILL);
    waitpid(bindfs_, nullptr, 0);
  }
}

bool FuseMirror::RefusesNoReplace() const {
  const std::string probe = mount() + "/.probe";
  const std::string moved = mount() + "/.probe-moved";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  close(fd);
  const bool refused =
      renameat2(AT_FDCWD, probe.c_str(), AT_FDCWD, moved.c_str(), RENAME_NOREPLACE) != 0 &&
      errno == EINVAL;
  // A rename that went through left the file under the second name, so both are tried.
  unlink(probe.c_str());
  unlink(moved.c_str());
  return refused;
}

}  // namespace hankaku
