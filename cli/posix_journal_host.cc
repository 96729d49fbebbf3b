#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cli/localized.h"
#include "cli/platform_journal_host.h"
#include "engine/utf8_names.h"
#include "platform/folder_journal_store.h"
#include "platform/posix_errors.h"

namespace hankaku {
namespace {

// An entry of the password database longer than this is no entry to trust.
constexpr size_t kMostPasswordEntry = 1 << 20;

// Makes `folder` and the folders above it that are missing, each readable
// by its owner alone.
FsError MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string path = folder.substr(0, slash);
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return FsErrorFromErrno(errno);
    if (slash == std::string::npos) break;
  }
  return FsError::kNone;
}

bool OthersMayWrite(const struct stat& status) {
  return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whether the folder `folder` is the user's own, as ssh asks of its files:
// owned by the user and writable by nobody else, on a way that nobody else
// may change: every folder above it owned by the user or the system and
// writable by nobody else, unless sticky (as /tmp is), where others may
// not rename what is not theirs.
FsError CheckOwnFolder(const std::string& folder) {
  char* resolved = realpath(folder.c_str(), nullptr);
  if (resolved == nullptr) return FsErrorFromErrno(errno);
  const std::string path = resolved;
  std::free(resolved);
  const uid_t user = geteuid();
  for (size_t end = 1;; end = path.find('/', end + 1)) {
    const bool last = end == std::string::npos;
    struct stat status;
    if (lstat(path.substr(0, end).c_str(), &status) != 0) return FsErrorFromErrno(errno);
    if (last) {
      if (!S_ISDIR(status.st_mode)) return FsError::kNotAFolder;
      return status.st_uid == user && !OthersMayWrite(status) ? FsError::kNone
                                                              : FsError::kNotUsersOwn;
    }
    if ((status.st_uid != 0 && status.st_uid != user) ||
        (OthersMayWrite(status) && (status.st_mode & S_ISVTX) == 0)) {
      return FsError::kNotUsersOwn;
    }
  }
}

// The user's home as the password database has it, where HOME is unset (a
// service, `env -i`): what the shells and the XDG rules fall back to. Empty
// when the user has no entry or no absolute home there.
std::string PasswordDatabaseHome() {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  passwd entry;
  passwd* found = nullptr;
  int error;
  while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < kMostPasswordEntry) {
    buffer.resize(2 * buffer.size());
  }
  if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return {};
  }
  return found->pw_dir;
}

// The lock of one folder: a file whose lock dies with the descriptor, and
// the path it was taken at, removed while it is still held.
class PosixFolderLock final : public FolderLock {
 public:
  PosixFolderLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFolderLock() override {
    unlink(path_.c_str());
    close(fd_);
  }
  PosixFolderLock(const PosixFolderLock&) = delete;
  PosixFolderLock& operator=(const PosixFolderLock&) = delete;

 private:
  const int fd_;
  const std::string path_;
};

}  // namespace

std::u16string PlatformJournalHost::NoStateFolder() const {
  return Localized(
      "set XDG_STATE_HOME or HOME: neither is an absolute path, and the password database gives "
      "no home for this user");
}

std::unique_ptr<JournalStore> PlatformJournalHost::OpenStateFolder(bool create,
                                                                   std::u16string& where,
                                                                   FsError& error) {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  std::string folder;
  if (state != nullptr && state[0] == '/') {
    folder = state;
  } else if (home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.local/state";
  } else if (const std::string user_home = PasswordDatabaseHome(); !user_home.empty()) {
    folder = user_home + "/.local/state";
  } else {
    where.clear();
    error = FsError::kNotFound;
    return nullptr;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  folder += "/hankaku";
  where.clear();
  DecodeName(folder, where);
  error = create ? MakeFolders(folder) : FsError::kNone;
  if (error == FsError::kNone) error = CheckOwnFolder(folder);
  if (error != FsError::kNone) return nullptr;
  return std::make_unique<FolderJournalStore>(where);
}

FsError PlatformJournalHost::Resolve(const std::u16string& folder, std::u16string& absolute) {
  std::string bytes;
  EncodeName(folder, bytes);
  // Given a null buffer, realpath allocates the result, which is freed below; on failure
  // `absolute` keeps its old value.
  char* resolved = realpath(bytes.c_str(), nullptr);
  if (resolved == nullptr) return FsErrorFromErrno(errno);
  absolute.clear();
  DecodeName(resolved, absolute);
  std::free(resolved);
  return FsError::kNone;
}

std::optional<uint64_t> PlatformJournalHost::DeviceOf(const std::u16string& absolute) {
  std::string bytes;
  EncodeName(absolute, bytes);
  struct stat status;
  if (stat(bytes.c_str(), &status) != 0) return std::nullopt;
  return static_cast<uint64_t>(status.st_dev);
}

bool PlatformJournalHost::GoneForGood(const std::u16string& root, uint64_t device) {
  std::string path;
  EncodeName(root, path);
  struct stat status;
  if (lstat(path.c_str(), &status) == 0 || errno != ENOENT || path.empty() || path[0] != '/') {
    return false;
  }
  // Up to the nearest folder that is there: on the same file system, the
  // folder was removed from it; on another, its file system may only be
  // away (a disk unplugged, a share not mounted), and the run with it.
  while (path.size() > 1) {
    const size_t slash = path.rfind('/');
    path.resize(slash == 0 ? 1 : slash);
    if (stat(path.c_str(), &status) == 0) return static_cast<uint64_t>(status.st_dev) == device;
    if (errno != ENOENT) return false;
  }
  return false;
}

FsError PlatformJournalHost::LockFolder(const std::u16string& state, const std::u16string& folder,
                                        bool wait, const std::atomic<bool>* stop,
                                        std::unique_ptr<FolderLock>& lock) {
  std::string bytes;
  EncodeName(folder, bytes);
  struct stat identity;
  if (stat(bytes.c_str(), &identity) != 0) return FsErrorFromErrno(errno);
  // Named by the folder's device and number, which every spelling shares.
  char name[64];
  std::snprintf(name, sizeof name, "/folder-%llx-%llx.lock",
                static_cast<unsigned long long>(identity.st_dev),
                static_cast<unsigned long long>(identity.st_ino));
  bytes.clear();
  EncodeName(state, bytes);
  const std::string path = bytes + name;
  for (;;) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return FsErrorFromErrno(errno == ELOOP ? EPERM : errno);
    const auto fail = [fd](FsError error) {
      close(fd);
      return error;
    };
    struct stat held;
    if (fstat(fd, &held) != 0) return fail(FsErrorFromErrno(errno));
    if (!S_ISREG(held.st_mode)) return fail(FsError::kNotRegularFile);
    if (held.st_uid != geteuid() || OthersMayWrite(held)) return fail(FsError::kNotUsersOwn);
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return fail(FsErrorFromErrno(errno));
      if (!wait || (stop != nullptr && stop->load())) return fail(FsError::kBusy);
      usleep(50 * 1000);
    }
    // The holder before removes the file as it ends: a lock on a file no
    // longer at the path keeps no one else out.
    struct stat now;
    if (stat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
      lock = std::make_unique<PosixFolderLock>(fd, path);
      return FsError::kNone;
    }
    close(fd);
  }
}

}  // namespace hankaku
