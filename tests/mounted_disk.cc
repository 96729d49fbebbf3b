#include "tests/mounted_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/await.h"
#include "tests/fuse_mirror.h"

extern char** environ;

namespace hankaku {
namespace {

// Sparse: only what the file system writes takes room.
constexpr off_t kImageSize = 64 << 20;

std::string SystemText(int error) { return std::strerror(error); }

// The mount namespace of this process's own, entered once; empty, or why
// it could not be.
const std::string& OwnNamespace() {
  static const std::string refusal = []() -> std::string {
    if (geteuid() != 0) return "mounting disk images needs root (loop devices, a mount namespace)";
    if (unshare(CLONE_NEWNS) != 0) return "no mount namespace of its own: " + SystemText(errno);
    // Nothing mounted here is seen outside, nor anything there here.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return "the mounts could not be made private: " + SystemText(errno);
    }
    return "";
  }();
  return refusal;
}

// The arguments as exec takes them, pointing into `args`.
std::vector<char*> ArgumentVector(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

bool Reaped(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; }

}  // namespace

const char* MountedDisk::NameOf(DiskKind kind) {
  switch (kind) {
    case DiskKind::kExfat:
      return "exFAT";
    case DiskKind::kFat:
      return "FAT";
    case DiskKind::kNtfs:
      return "NTFS";
    case DiskKind::kNtfsWindowsNames:
      return "NTFS with windows_names";
    case DiskKind::kExt4Casefold:
      return "ext4 with casefold";
    case DiskKind::kOverlay:
      return "overlayfs";
  }
  return "?";
}

MountedDisk::MountedDisk(DiskKind kind, const std::vector<std::string>& items) {
  if (refusal_ = OwnNamespace(); !refusal_.empty()) return;
  if (kind == DiskKind::kOverlay) {
    MountOverlay(items);
    return;
  }
  Mount(kind);
  if (mounted()) Make(mount_point_.root(), items);
}

void MountedDisk::Mount(DiskKind kind) {
  const std::string image = scratch_.Path("disk.img");
  const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 || ftruncate(fd, kImageSize) != 0) refusal_ = "no image file: " + SystemText(errno);
  if (fd >= 0) close(fd);
  if (!refusal_.empty()) return;
  const std::string& point = mount_point_.root();
  switch (kind) {
    case DiskKind::kExfat:
      if (!RunToEnd({"mkfs.exfat", image}, "exfatprogs")) return;
      if (const std::string loop = AttachLoop(); !loop.empty()) {
        // -d keeps it in the foreground (its log goes nowhere).
        StartDriver({"mount.exfat-fuse", "-d", loop, point}, "exfat-fuse");
      }
      return;
    case DiskKind::kFat:
      if (!RunToEnd({"mkfs.vfat", "-F", "32", image}, "dosfstools")) return;
      StartDriver({"fusefat", "-f", "-o", "rw+", image, point}, "fusefat");
      return;
    case DiskKind::kNtfs:
    case DiskKind::kNtfsWindowsNames:
      if (!RunToEnd({"mkntfs", "-F", "-Q", "-q", image}, "ntfs-3g")) return;
      if (const std::string loop = AttachLoop(); !loop.empty()) {
        StartDriver(
            {"ntfs-3g", "-o", kind == DiskKind::kNtfs ? "no_detach" : "no_detach,windows_names",
             loop, point},
            "ntfs-3g");
      }
      return;
    case DiskKind::kExt4Casefold:
      if (!RunToEnd({"mkfs.ext4", "-q", "-F", "-O", "casefold", image}, "e2fsprogs")) return;
      if (const std::string loop = AttachLoop(); !loop.empty()) {
        if (mount(loop.c_str(), point.c_str(), "ext4", 0, nullptr) != 0) {
          // Linux mounts one only where it was built with its Unicode tables
          // (CONFIG_UNICODE).
          refusal_ = "the kernel refused an ext4 made with -O casefold: " + SystemText(errno);
          return;
        }
        // Only an empty folder takes +F: the root, once lost+found is gone.
        int flags = 0;
        const int root = open(point.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        rmdir((point + "/lost+found").c_str());
        if (root < 0 || ioctl(root, FS_IOC_GETFLAGS, &flags) != 0 ||
            (flags |= FS_CASEFOLD_FL, ioctl(root, FS_IOC_SETFLAGS, &flags)) != 0) {
          refusal_ = "chattr +F refused on the ext4 made with -O casefold: " + SystemText(errno);
        }
        if (root >= 0) close(root);
      }
      return;
    case DiskKind::kOverlay:
      return;
  }
}

void MountedDisk::MountOverlay(const std::vector<std::string>& lower_items) {
  const std::string lower = scratch_.Path("lower");
  const std::string upper = scratch_.Path("upper");
  const std::string work = scratch_.Path("work");
  for (const std::string& folder : {lower, upper, work}) mkdir(folder.c_str(), 0755);
  if (!Make(lower, lower_items)) return;
  // The layers as a container engine sets them: redirect_dir off, so that
  // nothing the overlay writes needs a kernel that knows redirects.
  const std::string options =
      "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work + ",redirect_dir=off";
  if (mount("overlay", mount_point_.root().c_str(), "overlay", 0, options.c_str()) != 0) {
    refusal_ = "the kernel refused an overlay with redirect_dir=off: " + SystemText(errno);
    return;
  }
}

bool MountedDisk::Make(const std::string& folder, const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    const std::string path = folder + "/" + item;
    bool made;
    if (item.ends_with('/')) {
      made = mkdir(path.c_str(), 0755) == 0;
    } else {
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      made = fd >= 0 && write(fd, item.data(), item.size()) == static_cast<ssize_t>(item.size());
      if (fd >= 0) close(fd);
    }
    if (!made) {
      // fusefat, for one, makes no name beyond ASCII.
      refusal_ = "the driver made no " + item + ": " + SystemText(errno);
      return false;
    }
  }
  return true;
}

bool MountedDisk::RunToEnd(const std::vector<std::string>& arguments, const char* package) {
  std::vector<std::string> args = arguments;
  const std::vector<char*> argv = ArgumentVector(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  if (spawned != 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 127)) {
    refusal_ = arguments[0] + " is missing (Debian's " + package + ")";
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    refusal_ = arguments[0] + " failed";
    return false;
  }
  return true;
}

std::string MountedDisk::AttachLoop() {
  const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) {
    refusal_ = "no loop devices here: " + SystemText(errno);
    return "";
  }
  const int image = open(scratch_.Path("disk.img").c_str(), O_RDWR | O_CLOEXEC);
  std::string device;
  // Another process may take the free device first: then the next one.
  for (int attempt = 0; attempt < 8 && image >= 0 && loop_fd_ < 0; ++attempt) {
    const int number = ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) break;
    device = "/dev/loop" + std::to_string(number);
    const int loop = open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (loop < 0) break;
    loop_config config = {};
    config.fd = static_cast<unsigned>(image);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
      loop_fd_ = loop;
    } else {
      const int error = errno;
      close(loop);
      if (error != EBUSY) {
        errno = error;
        break;
      }
    }
  }
  const int error = errno;
  if (image >= 0) close(image);
  close(control);
  if (loop_fd_ < 0) {
    refusal_ = "no loop device for the image: " + SystemText(error);
    return "";
  }
  return device;
}

void MountedDisk::StartDriver(const std::vector<std::string>& arguments, const char* package) {
  std::vector<std::string> args = arguments;
  const std::vector<char*> argv = ArgumentVector(args);
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  driver_ = fork();
  if (driver_ == 0) {
    // Only calls that are safe between fork and exec. A parent gone before
    // the request was made would never send the signal.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(126);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (quiet >= 0) close(quiet);
  if (driver_ < 0) {
    refusal_ = "no process for " + arguments[0] + ": " + SystemText(errno);
    return;
  }
  // A driver that cannot mount ends at once.
  int status = 0;
  bool ended = false;
  const bool settled = Await([&] {
    ended = waitpid(driver_, &status, WNOHANG) == driver_;
    return ended || IsMountPoint(mount_point_.root());
  });
  if (ended) {
    driver_ = -1;
    refusal_ = WIFEXITED(status) && WEXITSTATUS(status) == 127
                   ? arguments[0] + " is missing (Debian's " + package + ")"
                   : arguments[0] + " could not mount the image";
  } else if (!settled) {
    refusal_ = arguments[0] + " did not mount the image in time";
  }
}

MountedDisk::~MountedDisk() {
  const std::string& point = mount_point_.root();
  if (IsMountPoint(point)) {
    // Lazily only if a descriptor left open in it keeps it busy.
    if (umount2(point.c_str(), 0) != 0) umount2(point.c_str(), MNT_DETACH);
    if (IsMountPoint(point)) ADD_FAILURE() << "the disk at " << point << " stays mounted";
  }
  if (driver_ > 0) {
    // Unmounted, the driver ends of itself; SIGTERM ends one that does not.
    if (!Await([this] { return Reaped(driver_); }, std::chrono::seconds(10))) {
      kill(driver_, SIGTERM);
      if (!Await([this] { return Reaped(driver_); })) {
        kill(driver_, SIGKILL);
        waitpid(driver_, nullptr, 0);
      }
    }
  }
  // The loop device clears itself once this, the last hold on it, closes.
  if (loop_fd_ >= 0) close(loop_fd_);
}

}  // namespace hankaku
