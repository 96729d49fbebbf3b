#include "platform/posix_folder_chain.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

#include "engine/utf8_names.h"
#include "platform/posix_descriptor_budget.h"
#include "platform/posix_errors.h"

namespace hankaku {
namespace {

// How long a shortage of open folders is waited out: two seconds, time
// enough for another run on the same share to give back the folders it
// keeps when it meets the shortage too.
constexpr int kShortageWaits = 40;
constexpr auto kShortageWait = std::chrono::milliseconds(50);

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens the folder at the relative `path` beneath `dir_fd` in one call,
// following a link at none of its names and never leaving `dir_fd`, as
// opening them one by one with O_NOFOLLOW would. Fails with ENOSYS where the
// kernel has no such call or a sandbox refuses it; that is learned once.
int OpenBeneath(int dir_fd, const char* path) {
#if defined(__linux__) && defined(SYS_openat2)
  static std::atomic<bool> refused{false};
  if (!refused.load(std::memory_order_relaxed)) {
    open_how how = {};
    how.flags = kFolderFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    const long fd = syscall(SYS_openat2, dir_fd, path, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // A link where a folder should be: not a folder, as opening it by
    // name with O_NOFOLLOW | O_DIRECTORY says.
    if (errno == ELOOP) errno = ENOTDIR;
    if (errno != ENOSYS && errno != EPERM) return -1;
    // EPERM is what seccomp filters answer; a folder that really refuses
    // says so again when it is opened name by name.
    refused.store(true, std::memory_order_relaxed);
  }
#else
  (void)dir_fd;
  (void)path;
#endif
  errno = ENOSYS;
  return -1;
}

// The length of the longest part of `folder`, up to a separator, whose path
// the kernel takes whole; all of it when it fits.
size_t OpenablePrefix(std::u16string_view folder) {
  // A unit takes at most three bytes of UTF-8.
  constexpr size_t kUnitsThatFit = (PATH_MAX - 1) / 3;
  if (folder.size() <= kUnitsThatFit) return folder.size();
  const size_t slash = folder.rfind(u'/', kUnitsThatFit);
  return slash == std::u16string_view::npos || slash == 0 ? folder.size() : slash;
}

}  // namespace

PosixFolderChain::PosixFolderChain(size_t budget, Root& root, PosixKeptFolders& kept)
    : budget_(std::max(budget, kMinOpenFolders)), root_(&root), kept_(&kept) {}

PosixFolderChain::~PosixFolderChain() { CloseFrom(0); }

FsError PosixFolderChain::Confine(std::u16string_view root) {
  CloseFrom(0);
  bytes_.clear();
  EncodeName(root, bytes_);
  const int fd = OpenFolder(AT_FDCWD, bytes_.c_str(), OpenAs::kPath);
  if (fd < 0) return FsErrorFromErrno(errno);
  if (root_->fd >= 0) close(root_->fd);
  root_->fd = fd;
  root_->path = root;
  return FsError::kNone;
}

int PosixFolderChain::Descriptor(std::u16string_view folder, bool& reused, FsError& error) {
  while (!chain_.empty() && !IsWithin(folder, chain_.back().path)) CloseFrom(chain_.size() - 1);
  reused = !chain_.empty() && chain_.back().path.size() == folder.size();
  if (reused) return chain_.back().fd;

  while (chain_.empty() || chain_.back().path.size() != folder.size()) {
    std::u16string_view path = folder;
    int fd = -1;
    if (chain_.empty()) {
      // Beneath the root, as the loop goes on from there.
      if (root_->fd >= 0) {
        if (!IsWithin(folder, root_->path)) {
          error = FsError::kInvalidName;
          return -1;
        }
        // The root's own descriptor heads the chain: only the listing of the
        // root itself reads from it, once, and every other use names items
        // relative to it, which threads may do at once.
        fd = root_->fd;
        path = root_->path;
      } else {
        // A folder whose path is past the kernel's limit is reached from one
        // above it that is not: another thread may have begun deep down.
        path = folder.substr(0, OpenablePrefix(folder));
        bytes_.clear();
        EncodeName(path, bytes_);
        fd = OpenFolder(AT_FDCWD, bytes_.c_str(), OpenAs::kPath);
      }
    } else {
      // The rest of the path beneath the last open folder, in one call
      // where the kernel can (a worker moving to another part of the tree
      // would otherwise reopen each of its ancestors); else one more name.
      // A folder that has been replaced by a link since it was listed is
      // not followed either way.
      const std::u16string& outer = chain_.back().path;
      const size_t start = StartBeneath(outer);
      const size_t next_slash = folder.find(u'/', start);
      bool by_name = true;
      if (next_slash != std::u16string_view::npos) {
        bytes_.clear();
        EncodeName(folder.substr(start), bytes_);
        if (bytes_.size() < PATH_MAX) {
          fd = OpenFolder(chain_.back().fd, bytes_.c_str(), OpenAs::kPathBeneath);
          by_name = fd < 0 && errno == ENOSYS;
        }
      }
      if (by_name) {
        const size_t end = std::min(next_slash, folder.size());
        path = folder.substr(0, end);
        bytes_.clear();
        EncodeName(folder.substr(start, end - start), bytes_);
        fd = OpenFolder(chain_.back().fd, bytes_.c_str(), OpenAs::kName);
      }
    }
    if (fd < 0) {
      error = FsErrorFromErrno(errno);
      return -1;
    }
    chain_.push_back(ChainFolder{std::u16string(path), fd, {}});
    chain_.back().borrowed = fd == root_->fd;
    // Too deep to keep every level open: drop one from the middle. The
    // chain still holds the top folders and the last ones used, so any
    // folder can be reached again by single names from an open one above
    // it, never by a whole path that may be past the kernel's limit.
    if (chain_.size() > budget_) DropMiddleFolder();
  }
  return chain_.back().fd;
}

int PosixFolderChain::OpenFolder(int dir_fd, const char* name, OpenAs as) {
  int waits = 0;
  for (;;) {
    const uint64_t given_back = kept_->GivenBack();
    const int fd = as == OpenAs::kPath          ? open(name, kFolderFlags)
                   : as == OpenAs::kPathBeneath ? OpenBeneath(dir_fd, name)
                                                : openat(dir_fd, name, kFolderFlags | O_NOFOLLOW);
    if (fd >= 0 || (errno != EMFILE && errno != ENFILE)) return fd;
    const int error = errno;
    // Kept folders are most of what is open, and one given back is only
    // reached by its path later: never a folder left unread, nor a rename
    // lost for it. Those another thread gave back since the open made room
    // as well.
    if (kept_->GiveBack() || kept_->GivenBack() != given_back) continue;
    // The limit is lower than the budget said (others hold descriptors
    // too): keep the chain within what could be opened.
    budget_ = std::max(chain_.size() > 1 ? chain_.size() - 1 : 1, kMinOpenFolders);
    if (DropMiddleFolder()) continue;
    // Other threads, and a share server's other clients, close folders as
    // they finish them: a shortage of open folders that nothing here can
    // end passes soon, so it is waited out a while before it fails the
    // listing or rename that needs the folder.
    if (waits++ < kShortageWaits) {
      std::this_thread::sleep_for(kShortageWait);
      continue;
    }
    errno = error;
    return -1;
  }
}

bool PosixFolderChain::DropMiddleFolder() {
  if (chain_.size() < 3) return false;
  const size_t middle = chain_.size() / 2;  // neither the first nor the last
  close(chain_[middle].fd);
  chain_.erase(chain_.begin() + static_cast<std::ptrdiff_t>(middle));
  return true;
}

void PosixFolderChain::CloseFrom(size_t index) {
  for (size_t i = index; i < chain_.size(); ++i) {
    if (!chain_[i].borrowed) close(chain_[i].fd);
  }
  chain_.resize(index);
}

}  // namespace hankaku
